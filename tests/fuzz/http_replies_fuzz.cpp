// HTTP replies from the network: a server on 127.0.0.1 answers every request with the input's
// bytes as they stand (status line, headers, body) and closes. The first byte picks the client:
// the voice service's upload and clip download, the file downloader blocking and polled (the
// updater's transfers), and the client report's upload. The next four bytes are the expected CRC
// of the downloader's task. Redirects may name any host: the proxy settings send those to a port
// where nothing listens, so the target never leaves the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/download.h"
#include "shell/gameios/client_report.h"
#include "shell/gameios/download_service.h"
#include "platform/run_loop.h"
#include "system/filesys.h"
#include "tests/fuzz/fuzz_support.h"
#include "voice/voice_transfer.h"

namespace {

// kClients is the count, not a client: the seed loop and the modulo on the first input byte use
// it, so a new client goes before it.
enum Client : uint8_t { kVoiceUpload, kVoiceDownload, kBlockDownload, kPolledDownload, kReportUpload, kClients };

// False on a timeout and on a poll error. A closed peer counts as readable; the recv that follows
// then returns 0.
bool WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// Reads the request's head and, by its Content-Length, its body, so the client sees its request
// taken before the answer comes.
void ReadRequest(int fd)
{
    std::string in;
    char buffer[4096];
    size_t want = std::string::npos;
    // Gives up at 1 MiB or after two seconds of silence, so a client that sends less than it
    // announced cannot hold the server.
    while (in.size() < (1u << 20) && WaitReadable(fd, 2000)) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        in.append(buffer, static_cast<size_t>(n));
        const size_t head = in.find("\r\n\r\n");
        if (head == std::string::npos)
            continue;
        // Worked out once, when the head is complete; later rounds only wait for the body.
        if (want == std::string::npos) {
            size_t length = 0;
            for (size_t at = 0; at < head;) {
                const size_t end = in.find("\r\n", at);
                const std::string line = in.substr(at, end - at);
                // Header names ignore case, and strtoul skips the blank after the colon. Without
                // this header length stays 0 and the request ends with its head.
                if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                    length = strtoul(line.c_str() + 15, nullptr, 10);
                at = end + 2;
            }
            // The 4 is the blank line's \r\n\r\n: a head ending at 100 with a length of 20 gives
            // 124.
            want = head + 4 + length;
        }
        if (in.size() >= want)
            return;
    }
}

// One thread serves the connections one after another, each with the reply set last. The object
// has to live as long as the process, since nothing stops that thread.
class ReplyServer {
public:
    ReplyServer()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        // Port 0 in addr lets the system pick a free port; getsockname then reads it back for Url.
        // Parallel runs therefore do not collide.
        if (bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_Listen, 16) != 0 ||
            getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            abort();
        m_Port = ntohs(addr.sin_port);
        // Detached and holding this; the harness that owns the server is never deleted.
        std::thread([this] { Serve(); }).detach();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

    // Called before the client starts, so its first connection already gets this input's reply.
    void SetReply(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Reply.assign(reinterpret_cast<const char*>(data), size);
    }

private:
    void Serve()
    {
        for (;;) {
            const int fd = accept(m_Listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ReadRequest(fd);
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Copied under the lock, so a slow send does not keep SetReply waiting.
                reply = m_Reply;
            }
            for (size_t at = 0; at < reply.size();) {
                // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // client that has hung up into an error instead of a SIGPIPE that would end the
                // process.
                const ssize_t n = send(fd, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
            // Closes only the sending side: the client sees the end of the reply even when no
            // valid length says where it is.
            shutdown(fd, SHUT_WR);
            // Until the client has read the end and closed its side, so it sees an end, not a reset.
            char sink[4096];
            while (WaitReadable(fd, 1000) && recv(fd, sink, sizeof(sink), 0) > 0) {
            }
            close(fd);
        }
    }

    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::mutex m_Mutex;
    std::string m_Reply;
};

// The outcomes are dropped; the end of a clip download is read from isDone() instead.
class VoiceReports : public UpLoadDelegate, public DownLoadingDelegate {
public:
    void upLoadSuccess(const std::string&) override {}
    void downLoadingSuccess(const std::string&, const std::string&) override {}
    void downLoadingFail(const std::string&, const std::string&) override {}
};

struct Harness {
    ReplyServer server;
    VoiceReports reports;
    std::string clip, reportDir, downloads;

    Harness()
    {
        const std::string& dir = znvfuzz::ScratchDir();
        FileHelper::sharedInstance().SetFolders(dir + "/Documents", dir + "/tmp");
        clip = dir + "/clip.spx";
        WriteText(clip, std::string(300, 'c'));
        downloads = dir + "/dl";
        (void)SCreateDirectory(downloads.c_str(), false);
        reportDir = dir + "/app";
        (void)SCreateDirectory(reportDir.c_str(), false);
        WriteText(reportDir + "/gameclient.log", "log line\n");
        // The port is known only at run time, so the settings file is written here to point the
        // report's upload at the reply server.
        WriteText(reportDir + "/gamesettings.ini", "[Game]\r\nDumpURL=" + server.Url("/dump") + "\r\n");
        SDownloadGlobalInit();
        plat::RunLoop::Main();
    }

    static void WriteText(const std::string& path, const std::string& text)
    {
        if (FILE* f = fopen(path.c_str(), "wb")) {
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
        }
    }

    // crc does two jobs: it is the expected checksum of the task, and its lowest bit sets a flag
    // of the polled download.
    void Download(bool polled, uint32_t crc)
    {
        IDownload* dl = CreateDownloader();
        if (!dl->Init(nullptr)) {
            dl->Release();
            return;
        }
        SDTask task{};
        snprintf(task.Url, sizeof(task.Url), "%s", server.Url("/files/pack.dat").c_str());
        snprintf(task.LocalPath, sizeof(task.LocalPath), "%s/pack.dat", downloads.c_str());
        task.Crc = crc;
        // One attempt: a retry waits a second and asks for the same reply again.
        dl->SetLowSpeedTimeout(1, 5);
        if (!polled) {
            dl->SetRetryAndTimeout(1, 5);
            dl->BlockDownload(&task, 1);
        } else {
            dl->SetRetryAndTimeout(-1, 5);
            if (dl->UnblockDownload(&task, 1, (crc & 1) != 0, true)) {
                SDTaskEvent event;
                // Bounds the wait: with no events, 100000 rounds of 200 microseconds are at least
                // 20 seconds. Other events use up rounds too.
                for (int i = 0; i < 100000; ++i) {
                    if (!dl->PopEvent(&event)) {
                        usleep(200);
                        continue;
                    }
                    if (event.Kind == SDTASK_EVENT_ALL_DONE || event.Kind == SDTASK_EVENT_FAILED)
                        break;
                }
            }
            dl->Cancel();
        }
        dl->Release();
        // Removes what was downloaded, so the next input does not start from this one's file.
        SDeletePath(task.LocalPath);
    }
};

Harness& Get()
{
    static Harness* h = new Harness();
    return *h;
}

// The inverse of the target's decoding: client kBlockDownload with crc 1 gives 02 01 00 00 00 and
// then the reply.
std::string Input(Client client, uint32_t crc, const std::string& reply)
{
    std::string s(1, static_cast<char>(client));
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return s + reply;
}

// The length is taken from the body, so the seed starts as a consistent reply.
std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every host but this one goes to a proxy that is not there.
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    setenv("https_proxy", "http://127.0.0.1:9", 1);
    setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    setenv("no_proxy", "127.0.0.1", 1);
    // Comes after the setenv calls: the download set-up then runs with the proxies in place, and
    // the server's thread does not yet exist while the environment changes.
    Get();
    // Two chunks, five and three bytes, make the body "helloabc"; the chunk of size 0 ends it.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n";
    // The relative address leads back to this server, which gives the same redirect again, so the
    // client goes round until it stops by itself.
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /files/other.dat\r\nContent-Length: 0\r\n\r\n";
    // Bytes 2 to 5 of 6 are the four bytes "llo!"; the first two are not in the reply.
    const std::string partial = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2-5/6\r\nContent-Length: 4\r\n\r\nllo!";
    std::vector<std::string> seeds;
    for (uint8_t c = 0; c < kClients; ++c) {
        seeds.push_back(Input(static_cast<Client>(c), 0, Ok("OggS voice clip bytes")));
        seeds.push_back(Input(static_cast<Client>(c), 0x3610a686, chunked));
        // crc 1 sets the lowest bit, which takes the other choice in the clip download and the
        // polled download.
        seeds.push_back(Input(static_cast<Client>(c), 1, redirect));
    }
    seeds.push_back(Input(kBlockDownload, 0, partial));
    seeds.push_back(Input(kPolledDownload, 1, partial));
    seeds.push_back(Input(kVoiceDownload, 0, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"));
    seeds.push_back(Input(kReportUpload, 0, "HTTP/1.1 204 No Content\r\n\r\n"));
    seeds.push_back(Input(kVoiceUpload, 0, "HTTP/1.0 500 Oops\r\n\r\n"));
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Five bytes are the client and the CRC. An input of exactly five is valid and gives an empty
    // reply.
    if (size < 5)
        return 0;
    Harness& h = Get();
    // Little-endian: 01 00 00 80 gives 0x80000001. The last byte is cast first because a value of
    // 128 or more shifted by 24 does not fit an int.
    const uint32_t crc = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
    h.server.SetReply(data + 5, size - 5);
    // The modulo maps any byte to a client: 7 % 5 is 2, the blocking download.
    switch (data[0] % kClients) {
    case kVoiceUpload:
        UpLoadOperation(&h.reports).UpLoadingT(h.clip, h.server.Url("/voice"), "clip_1");
        break;
    case kVoiceDownload: {
        DownLoading down(&h.reports);
        // The run loop is driven here until the clip is done, for 15 seconds at most; a download
        // that did not start is not waited for.
        if (down.download((crc & 1) ? "1" : "0", h.server.Url("/voice"), "clip_2"))
            plat::RunLoop::Main().RunUntil([&] { return down.isDone(); }, 15000);
        break;
    }
    case kBlockDownload:
        h.Download(false, crc);
        break;
    case kPolledDownload:
        h.Download(true, crc);
        break;
    // After the modulo only kReportUpload is left for this branch.
    default:
        SClientReportUploadIn(h.reportDir.c_str(), "fuzz-device");
        break;
    }
    return 0;
}
