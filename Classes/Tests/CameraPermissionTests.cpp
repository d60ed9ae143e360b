/*
 * Checks which answer the shell gives for each camera permission status of the platform, and that
 * a capture opens only under a status that grants it.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include "Classes/MediaAuthorization.h"
#include "Platform/CameraKit/CameraCapture.h"

TEST_F(ShellTest, CameraPermissionFollowsThePlatformAndGatesCapture)
{
    LaunchAndStart();
    CameraKitScript::Reset();
    struct Row
    {
        int64_t platform;
        int answer;
    };
    // The platform's number is not passed through: 1 and 2 both answer 2, while 3 answers 1.
    for (const Row& row : {Row{0, 0}, Row{1, 2}, Row{2, 2}, Row{3, 1}})
    {
        CameraKitScript::SetAuthorizationStatus(1, row.platform);
        CameraKitScript::SetAuthorizationStatus(2, row.platform);
        EXPECT_EQ(row.answer, ZolvaMediaAuthorizationStatus(1)) << row.platform;
        EXPECT_EQ(row.answer, ZolvaMediaAuthorizationStatus(2)) << row.platform;
    }
    EXPECT_EQ(2, ZolvaMediaAuthorizationStatus(3)) << "an unknown kind counts as refused";

    CameraKitScript::AddDevice("Back Camera", false);
    // The same device is present for both tries, so the status alone decides between null and a
    // capture.
    CameraKitScript::SetAuthorizationStatus(1, 2);
    EXPECT_EQ(nullptr, ZolvaCameraCaptureInit(0, 640, 480, 30, nullptr));
    CameraKitScript::SetAuthorizationStatus(1, 3);
    void* capture = ZolvaCameraCaptureInit(0, 640, 480, 30, nullptr);
    EXPECT_NE(nullptr, capture);
    ZolvaCameraCaptureStop(capture);
    CameraKitScript::Reset();
}
