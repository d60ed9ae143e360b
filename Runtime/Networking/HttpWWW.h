#pragma once

#include <string>
#include <vector>

#include "Runtime/Networking/CloudServices/HttpCloudWebRequest.h"
#include "Runtime/Networking/WWW.h"

// A download over the cloud services' HTTP transport (libcurl on a thread of its own, with its
// connect and stall time-outs and its body bound). The transport hands the body over only once the
// transfer is complete, so the data, the partial data and the progress stay empty (0) until the
// download is done; a body cut short is never handed over, the download fails instead. A streamed
// web file is therefore fed to its web stream once, whole, when the transfer has ended well.
class HttpWWW : public WWW
{
public:
    // The transport's destruction aborts a transfer still running and waits for its thread.
    HttpWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override;
    size_t GetPartialSize() override { return GetSize(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override { return IsDownloadDone() ? 1.0f : 0.0f; }
    float GetUploadProgress() override { return GetProgress(); }
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    const char* GetResponseHeaders() override;
    bool IsDone() override { return IsDownloadDone(); }
    void FinishWebStream() override;
    int GetDownloadType() override { return 1; }
    bool IsDownloadDone() override;

private:
    // Takes over the transfer's outcome once it has ended.
    void Finish();

    ZolvaEngine::CloudWebService::HttpCloudWebRequest m_Request;
    std::string m_Url;
    std::vector<uint8_t> m_PostData;
    bool m_Finished = false;
};
