#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WWWConnection.h"

// The download over the shell's URL connection (WWWConnectionFunctions): the shell keeps the
// received bytes, this object the headers, progress and error it reports. Created by CreateWWW
// when the shell installed its functions; main thread only, like the reports.
class iPhoneWWW : public WWW, public WWWConnectionOwner
{
public:
    // Starts a POST when postData is given with a length above 0, else a GET. A URL the shell
    // refuses makes a download that is done with an error at once.
    iPhoneWWW(const WWWConnectionFunctions& functions, const char* url, const void* postData, int postLength, const WWWHeaders& headers);
    ~iPhoneWWW() override;

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override;
    size_t GetPartialSize() override { return GetSize(); }
    double GetETA() override { return m_Done ? 0.0 : m_RemainingTime; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Before done, asks the connection to stop; the download then stays not done.
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return m_ResponseReceived ? 1.0f : m_UploadProgress; }
    const char* GetUrl() override;
    bool IsDone() override { return m_Done; }
    void FinishWebStream() override;
    int GetDownloadType() override { return 1; }
    bool IsDownloadDone() override { return m_Done; }
    // The length the response announced, else the web stream's complete size (0 when neither).
    uint64_t GetTotalSize();

    void OnHTTPError(int status, const char* statusText) override;
    void OnResponse(int status, uint64_t expectedLength, const char* headerText) override;
    void OnDataReceived(uint64_t receivedLength, uint64_t expectedLength) override;
    void OnFailed(const char* error) override;
    void OnFinished() override;
    void OnBodyBytesSent(uint64_t bytesWritten, uint64_t bytesExpected) override;

private:
    const WWWConnectionFunctions& m_Functions;
    void* m_Connection = nullptr;
    std::string m_Url;
    double m_StartTime;
    double m_RemainingTime = 0.0;
    float m_UploadProgress = 0.0f;
    uint64_t m_ExpectedLength = 0;
    bool m_Done = false;
    bool m_ResponseReceived = false;
};
