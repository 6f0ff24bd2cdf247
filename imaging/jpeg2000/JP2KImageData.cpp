/*
 * Closes the record's lock and then drops its compositor reference, before the other members are
 * destroyed.
 */
#include "imaging/jpeg2000/JP2KImageData.h"

namespace QVTJPEG2000 {

jp2kImageData::~jp2kImageData() {
    lock.Close();
    compositor.reset();
}

} // namespace QVTJPEG2000
