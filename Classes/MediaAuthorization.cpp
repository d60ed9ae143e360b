/*
 * Reduces the capture authorisation codes to three results, answering 2 for an unknown kind
 * without querying the capture device.
 */
#include "Classes/MediaAuthorization.h"

#include "Platform/CameraKit/CaptureSession.h"

int ZolvaMediaAuthorizationStatus(int kind)
{
    if (kind != 1 && kind != 2)
        return 2;
    switch (CaptureDeviceAuthorizationStatus(kind))
    {
        case 0:
            return 0;
        case 3:
            return 1;
        default:
            return 2;
    }
}
