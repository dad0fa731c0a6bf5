// Clip files and the voice service's HTTP requests over libcurl.
#include "voice/voice_transfer.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/device.h"
#include "platform/run_loop.h"
#include "platform/settings.h"
#include "system/filesys.h"
#include "system/sysinfo.h"

namespace {

void CurlInitOnce()
{
    // A function-local static is initialised once even when several transfer threads arrive
    // together; the others wait until libcurl is ready.
    static const bool inited = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)inited;
}

bool ReadWholeFile(const std::string& path, std::string* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->append(chunk, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    // On false, out may already hold part of the file.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    std::string* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    // Returning fewer bytes than offered makes libcurl fail the transfer with a write error. With
    // 1,048,000 bytes held, a piece of 1,000 would pass the limit of 1,048,576 and is refused; a
    // clip of exactly the limit is kept.
    if (body->size() + n > DownLoading::kMaxClipBytes) return 0;  // ends the transfer
    body->append(data, n);
    return n;
}

// Without a write function libcurl would print the answer to standard output. Returning the full
// size tells it that everything was consumed.
size_t DropBody(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes libcurl abort the transfer, so the destructor's join need not wait for
// the whole time-out.
int StopRequested(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<SThread*>(user)->IsStopRequested() ? 1 : 0;
}

std::string ServiceUrl(const std::string& configured)
{
    std::string base = configured.empty() ? SDefaultVoiceServerUrl() : configured;
    return base + "/acceptVoice/index.php";
}

}  // namespace

bool SIsValidVoiceId(const std::string& id)
{
    if (id.empty() || id == "." || id == "..") return false;
    // '/' is refused, so an id stays a single path component. '&', '%', quotes and line breaks are
    // refused too, which lets the id go unescaped into the query and the multipart headers.
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string SDefaultVoiceServerUrl()
{
    return plat::Settings::Process().GetString("ZNV_VOICE_SERVER_URL", "http://127.0.0.1:8090");
}

// ---------------------------------------------------------------------------------------------
// FileHelper

FileHelper& FileHelper::sharedInstance()
{
    // Allocated and never deleted, so it stays usable for threads still running while the process
    // exits.
    static FileHelper* helper = new FileHelper;
    return *helper;
}

void FileHelper::SetFolders(const std::string& documents, const std::string& temporary)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    m_Documents = documents;
    m_Temporary = temporary;
}

std::string FileHelper::persistentFolder()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    // "/voice" is added to a folder from SetFolders as well, so that call names the parent folder.
    return (m_Documents.empty() ? plat::StandardFolder(plat::Folder::Documents) : m_Documents) + "/voice";
}

std::string FileHelper::temporaryFolder()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return (m_Temporary.empty() ? plat::StandardFolder(plat::Folder::Temporary) : m_Temporary) + "/voice";
}

std::string FileHelper::defaultFileName(const std::string& name)
{
    const std::string folder = persistentFolder();
    // A failure is only logged. The path is returned anyway, and opening the file is where the
    // caller meets the error.
    if (!SCreateDirectory(folder.c_str(), false)) SDebugPrintF("cannot create %s", folder.c_str());
    return folder + "/" + name;
}

std::string FileHelper::defaultTempFileName(const std::string& name)
{
    const std::string folder = temporaryFolder();
    if (!SCreateDirectory(folder.c_str(), false)) SDebugPrintF("cannot create %s", folder.c_str());
    return folder + "/" + name;
}

std::string FileHelper::pathForType(const std::string& type, const std::string& name)
{
    return type == "1" ? defaultFileName(name) : defaultTempFileName(name);
}

bool FileHelper::isExistPath(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing and can
    // be removed.
    return lstat(path.c_str(), &st) == 0;
}

bool FileHelper::removeItemAtPath(const std::string& path)
{
    // A missing path fails without a log line.
    if (!isExistPath(path)) return false;
    if (SDeletePath(path.c_str())) return true;
    SDebugPrintF("remove failed: %s", path.c_str());
    return false;
}

// ---------------------------------------------------------------------------------------------
// Upload

std::string UpLoadOperation::MultipartBody(const std::string& voiceId, const std::string& clip)
{
    // Each part opens with "--" plus the boundary, and the last delimiter has a further "--" at
    // its end. The line break before that delimiter belongs to it and not to the clip, so the
    // clip's bytes arrive unchanged.
    const std::string line = std::string("--") + kBoundary;
    std::string body;
    body += line + "\r\n";
    body += "Content-Disposition: form-data; name=\"name\"\r\n\r\n";
    body += voiceId + "\r\n";
    body += line + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + voiceId + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += clip;
    body += "\r\n" + line + "--";
    return body;
}

// Failures do not return early: each clears ok and falls through to the end, so every call makes
// one report, on the calling thread. The id is not checked here; the caller must have done so.
std::string UpLoadOperation::UpLoadingT(const std::string& path, const std::string& serverUrl, const std::string& voiceId)
{
    std::string clip;
    bool ok = ReadWholeFile(path, &clip);
    if (!ok) SDebugPrintF("cannot read %s", path.c_str());
    long status = 0;
    if (ok) {
        CurlInitOnce();
        const std::string body = MultipartBody(voiceId, clip);
        CURL* curl = curl_easy_init();
        ok = curl != nullptr;
        if (curl) {
            curl_slist* headers = nullptr;
            headers = curl_slist_append(headers, (std::string("Content-Type: multipart/form-data; boundary=") + kBoundary).c_str());
            headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(body.size())).c_str());
            // An empty Expect header stops libcurl from asking for a "100 Continue" answer and
            // waiting for it before sending a larger body.
            headers = curl_slist_append(headers, "Expect:");
            const std::string url = ServiceUrl(serverUrl);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            // Keeps libcurl from using signals for time-outs, which does not work well with
            // several threads.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps only the pointer, so body must live until the transfer ends. The size
            // is set explicitly because a clip may contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DropBody);
            const CURLcode rc = curl_easy_perform(curl);
            if (rc != CURLE_OK) {
                SDebugPrintF("upload error: %s", curl_easy_strerror(rc));
                ok = false;
            } else {
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
                // An error answer means the service did not keep the clip.
                if (status < 200 || status > 299) {
                    SDebugPrintF("upload refused: HTTP %ld", status);
                    ok = false;
                }
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        }
    }
    const std::string result = std::string(ok ? "1" : "0") + ":0:" + voiceId;
    if (m_pDelegate) m_pDelegate->upLoadSuccess(result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Download

DownLoading::~DownLoading()
{
    *m_pSelf = nullptr;
    if (m_pThread) {
        m_pThread->RequestStop();
        m_pThread->Join();
    }
}

bool DownLoading::download(const std::string& type, const std::string& serverUrl, const std::string& voiceId)
{
    // The thread object remains until Finish resets it, so a second call during a transfer is
    // refused before it can change the strings Run reads.
    if (m_pThread) return false;
    m_strType = type;
    m_strVoiceId = voiceId;
    m_strUrl = ServiceUrl(serverUrl) + "?act=sendVoice&file=" + voiceId;
    m_pThread.reset(new SThreadHelper<DownLoading>(this, &DownLoading::Run));
    m_pThread->SetName("voice download");
    if (!m_pThread->Start(0)) {
        m_pThread.reset();
        SDebugPrint("Could not create the connection");
        return false;
    }
    SDebugPrint("Successfully created the connection");
    return true;
}

void DownLoading::Run()
{
    CurlInitOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        m_nError = CURLE_FAILED_INIT;
    } else {
        curl_easy_setopt(curl, CURLOPT_URL, m_strUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_Body);
        // Progress calls are off by default; without this line StopRequested would not run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopRequested);
        // The cast matters: StopRequested turns the void pointer back into an SThread*, so exactly
        // that type must go in.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<SThread*>(m_pThread.get()));
        const CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK) {
            m_nError = static_cast<int>(rc);
        } else {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_nStatus);
        }
        curl_easy_cleanup(curl);
    }
    // The copy keeps the shared pointer cell alive, not the DownLoading. If the object is
    // destroyed before the main loop gets here, the cell holds null and the report is dropped.
    std::shared_ptr<DownLoading*> self = m_pSelf;
    plat::PerformOnMain([self] {
        if (*self) (*self)->Finish();
    });
}

void DownLoading::Finish()
{
    // Run posts this call just before it returns, so the thread may still be ending. After the
    // join its results can be read without a lock.
    if (m_pThread) {
        m_pThread->Join();
        m_pThread.reset();
    }
    int code = m_nError;
    // A transfer error takes precedence over the HTTP status. A completed transfer answered with
    // 404 reports "404"; one that timed out reports libcurl's 28.
    if (code == 0 && (m_nStatus < 200 || m_nStatus > 299)) code = static_cast<int>(m_nStatus);
    if (code != 0) {
        SDebugPrintF("An error happened: %d", code);
        // Set before the delegate is told, so isDone is already true inside its callback.
        m_bDone.store(true, std::memory_order_release);
        if (m_pDelegate) m_pDelegate->downLoadingFail(std::to_string(code), m_strVoiceId);
        return;
    }
    const std::string path = FileHelper::sharedInstance().pathForType(m_strType, m_strVoiceId);
    FileHelper& files = FileHelper::sharedInstance();
    // rename cannot put a file in place of a folder, so whatever has this name is removed first.
    if (files.isExistPath(path)) files.removeItemAtPath(path);
    SDebugPrint("下载成功");
    // Written beside the target and renamed over it, so a reader never sees half a clip.
    const std::string part = path + ".part";
    bool saved = false;
    if (FILE* f = std::fopen(part.c_str(), "wb")) {
        saved = std::fwrite(m_Body.data(), 1, m_Body.size(), f) == m_Body.size();
        // fclose comes first in the expression so the file is closed even after a short write. It
        // also flushes the last buffered bytes, so a full disk may show up only here.
        saved = std::fclose(f) == 0 && saved;
        saved = saved && std::rename(part.c_str(), path.c_str()) == 0;
        if (!saved) unlink(part.c_str());
    }
    m_bDone.store(true, std::memory_order_release);
    if (!saved) {
        SDebugPrint("保存失败.");
        // Reported too, so the play attempt still ends.
        if (m_pDelegate) m_pDelegate->downLoadingFail("-1", m_strVoiceId);
        return;
    }
    if (m_pDelegate) m_pDelegate->downLoadingSuccess(path, m_strVoiceId);
    SDebugPrint("保存成功.");
}
