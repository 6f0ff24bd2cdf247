/*
 * Gives the abstract coordinate-system provider interface its out-of-line virtual destructor.
 */
#include "foundation/GeoCoordSysInterface.h"

GeoCoordSysInterface::~GeoCoordSysInterface() = default;
