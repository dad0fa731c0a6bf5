// The loopback voice service: multipart uploads stored in memory, clips served back by id.
#include "tools/voice-server/voice_server.h"

namespace znvtools {

namespace {

// The value of a query parameter; empty when absent.
std::string QueryValue(const std::string& query, const std::string& key)
{
    size_t at = 0;
    // Pairs are cut at each '&': in "act=sendVoice&file=7" the first ends at 13 and the next
    // starts at 14. The last pair sets at to size + 1, which ends the loop. The first match wins,
    // and its value is returned without percent-decoding.
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == key)
            return pair.substr(eq + 1);
        at = end + 1;
    }
    return std::string();
}

}  // namespace

LocalVoiceServer::LocalVoiceServer() : m_Http("/nonexistent")
{
    // The handler captures this, so the object must stay at the same address for as long as m_Http
    // can call it.
    m_Http.SetHandler(kPath, [this](const HttpRequestRecord& request, HttpReply* reply) { Handle(request, reply); });
}

bool LocalVoiceServer::Start(uint16_t port) { return m_Http.Start(port); }

void LocalVoiceServer::SetUploadStatus(int status)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nUploadStatus = status;
}

void LocalVoiceServer::SetDownloadStatus(int status)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nDownloadStatus = status;
}

// An existing clip with the same id is replaced.
void LocalVoiceServer::Put(const std::string& id, const std::string& clip)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clips[id] = clip;
}

// Copies the clip out under the lock, so later uploads can't change the caller's copy. When the id
// is unknown, *clip is left untouched.
bool LocalVoiceServer::Get(const std::string& id, std::string* clip) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Clips.find(id);
    if (it == m_Clips.end())
        return false;
    *clip = it->second;
    return true;
}

// Walks the body from delimiter to delimiter and succeeds only if both a "name" and a "file" part
// were found. A false return may still have filled one of the outputs. If a part is repeated, the
// last one wins.
bool LocalVoiceServer::ParseUpload(const std::string& body, const std::string& boundary, std::string* name, std::string* file)
{
    const std::string line = "--" + boundary;
    bool haveName = false, haveFile = false;
    size_t at = body.find(line);
    while (at != std::string::npos) {
        at += line.size();
        // Two dashes right after the delimiter mark the end of the body.
        if (body.compare(at, 2, "--") == 0)
            break;
        if (body.compare(at, 2, "\r\n") != 0)
            return false;
        at += 2;
        const size_t headEnd = body.find("\r\n\r\n", at);
        if (headEnd == std::string::npos)
            return false;
        const std::string head = body.substr(at, headEnd - at);
        const size_t dataStart = headEnd + 4;
        // The search includes the CRLF before the delimiter, so that line break is not counted as
        // part of the data.
        const size_t next = body.find("\r\n" + line, dataStart);
        if (next == std::string::npos)
            return false;
        const std::string data = body.substr(dataStart, next - dataStart);
        if (head.find("name=\"name\"") != std::string::npos) {
            *name = data;
            haveName = true;
        } else if (head.find("name=\"file\"") != std::string::npos) {
            *file = data;
            haveFile = true;
        }
        // Skips just the CRLF, leaving at on the delimiter, which the top of the loop then steps
        // over.
        at = next + 2;
    }
    return haveName && haveFile;
}

// Holds m_Mutex throughout, including the m_Log calls, so a log callback must not call Put, Get or
// the status setters: the mutex is not recursive.
void LocalVoiceServer::Handle(const HttpRequestRecord& request, HttpReply* reply)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (request.method == "POST") {
        std::string name, file;
        if (!ParseUpload(request.body, "AaB03x", &name, &file) || name.empty()) {
            reply->status = 400;
            reply->body = "bad upload\n";
            return;
        }
        // The clip is stored before the configured status is applied, so an upload answered with
        // 500 can still be fetched later.
        m_Clips[name] = file;
        if (m_Log) m_Log("stored clip " + name + " (" + std::to_string(file.size()) + " bytes)");
        reply->status = m_nUploadStatus;
        reply->body = "ok\n";
        reply->contentType = "text/plain";
        return;
    }
    if (request.method == "GET" && QueryValue(request.query, "act") == "sendVoice") {
        auto it = m_Clips.find(QueryValue(request.query, "file"));
        // An unknown id gives 404 whatever download status is configured.
        if (it == m_Clips.end()) {
            reply->status = 404;
            reply->body = "no such voice\n";
            reply->contentType = "text/plain";
            return;
        }
        reply->status = m_nDownloadStatus;
        // Clip bytes go out only with a 2xx status; with 503, for example, the body is a short
        // error text instead.
        if (m_nDownloadStatus >= 200 && m_nDownloadStatus <= 299) {
            reply->body = it->second;
            if (m_Log) m_Log("served clip " + it->first + " (" + std::to_string(it->second.size()) + " bytes)");
        } else {
            reply->body = "error\n";
            reply->contentType = "text/plain";
        }
        return;
    }
    reply->status = 400;
    reply->body = "bad request\n";
    reply->contentType = "text/plain";
}

}  // namespace znvtools
