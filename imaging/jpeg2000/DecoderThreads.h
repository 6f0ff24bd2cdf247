// How many threads each JPEG 2000 decoding codec of the module uses for its code-blocks.
#pragma once

namespace QVTJPEG2000 {

// The thread count given to every decoding codec; the machine's core count unless set.
int GetDecoderThreadCount();
// 1 decodes on the calling thread only; 0 or less restores the default (the machine's cores).
void SetDecoderThreadCount(int count);

} // namespace QVTJPEG2000
