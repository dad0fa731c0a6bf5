// A loopback voice service for tests and local runs: POST /acceptVoice/index.php stores the
// multipart clip under its "name" field and answers a chosen status; GET with
// "act=sendVoice&file=<id>" serves a stored clip or 404. Delay and close modes make it slow or
// make it hang up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "tools/local-http-server/local_http_server.h"

namespace znvtools {

class LocalVoiceServer {
public:
    static constexpr const char* kPath = "/acceptVoice/index.php";

    LocalVoiceServer();
    // Binds 127.0.0.1 (port 0: a free one).
    bool Start(uint16_t port = 0);
    void Stop() { m_Http.Stop(); }
    uint16_t Port() const { return m_Http.Port(); }
    // The base URL the client is configured with: "http://127.0.0.1:<port>".
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_Http.Port()); }

    // The status uploads are answered with (200 by default); the clip is stored whatever it is.
    void SetUploadStatus(int status);
    // The status downloads of stored clips are answered with (200 by default; others send a short
    // error text in place of the clip).
    void SetDownloadStatus(int status);
    void SetDelay(int ms) { m_Http.SetDelay(kPath, ms); }
    // Called with one line for each clip stored or served ("stored clip ID (N bytes)", "served
    // clip ID (N bytes)"), on the server's thread. Set before Start.
    void SetLog(std::function<void(const std::string&)> log) { m_Log = std::move(log); }
    void SetClose(bool close) { m_Http.SetClose(kPath, close); }

    void Put(const std::string& id, const std::string& clip);
    // The stored clip; false when there is none.
    bool Get(const std::string& id, std::string* clip) const;
    std::vector<HttpRequestRecord> Requests() const { return m_Http.RequestsFor(kPath); }

    // The two fields of a multipart/form-data body with the given boundary; false when malformed.
    static bool ParseUpload(const std::string& body, const std::string& boundary, std::string* name, std::string* file);

private:
    void Handle(const HttpRequestRecord& request, HttpReply* reply);

    LocalHttpServer m_Http;
    std::function<void(const std::string&)> m_Log;
    mutable std::mutex m_Mutex;  // guards everything below
    std::map<std::string, std::string> m_Clips;
    int m_nUploadStatus = 200;
    int m_nDownloadStatus = 200;
};

}  // namespace znvtools
