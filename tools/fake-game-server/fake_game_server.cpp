// The loopback fake game server: accept, framing, decoding, automatic answers and scripted sends.
#include "tools/fake-game-server/fake_game_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/compressor.h"
#include "base/crc32.h"
#include "system/byte_order.h"

namespace {

// Low byte first, whatever the host's own byte order, so the result matches what SLoadLe32 reads
// back: 300 (0x12C) becomes 2C 01 00 00.
void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A NUL-terminated text field of width bytes at offset; empty when the record is too short.
std::string TextField(const std::vector<uint8_t>& rec, size_t offset, size_t width)
{
    // A record cut short gives an empty text rather than a read past its end.
    if (rec.size() < offset + width)
        return std::string();
    const char* p = reinterpret_cast<const char*>(rec.data() + offset);
    // strnlen stops at the first NUL but never beyond width, so a field filled to its last byte
    // needs no terminator.
    return std::string(p, strnlen(p, width));
}

// Reads one value at pos; false when it runs past the end or has an unknown tag.
bool DecodeOne(const uint8_t* data, uint32_t length, uint32_t& pos, std::string& out, int depth)
{
    // With pos below length, the subtractions length - pos further down cannot wrap around. The
    // depth limit bounds the recursion that nested tables cause, since the client chooses how deep
    // they go.
    if (pos >= length || depth > 64)
        return false;
    const uint8_t tag = data[pos];
    char buf[64];
    switch (tag) {
    case 'n':
        out = "n";
        pos += 1;
        return true;
    case 'i':
    case 'u':
    case 'f': {
        // The tag and its four value bytes must all be there; pos stays where it was on failure.
        if (length - pos < 5)
            return false;
        const uint32_t v = SLoadLe32(data + pos + 1);
        if (tag == 'i') {
            snprintf(buf, sizeof(buf), "i:%d", static_cast<int32_t>(v));
        } else if (tag == 'u') {
            snprintf(buf, sizeof(buf), "u:%u", v);
        } else {
            float f;
            // The four bytes are the float's bit pattern, so they are copied rather than converted
            // as a number.
            memcpy(&f, &v, sizeof(f));
            snprintf(buf, sizeof(buf), "f:%g", static_cast<double>(f));
        }
        out = buf;
        pos += 5;
        return true;
    }
    case 's': {
        if (length - pos < 3)
            return false;
        // The text's length without its closing NUL, low byte first.
        const uint32_t n = data[pos + 1] | data[pos + 2] << 8;
        // n + 1 counts the NUL behind the text. The three header bytes were checked above, so this
        // subtraction cannot wrap.
        if (length - pos - 3 < n + 1)
            return false;
        const char* text = reinterpret_cast<const char*>(data + pos + 3);
        // The text ends at its first NUL, while pos still moves over all n bytes. For the text
        // "ab", n is 2 and the value takes 6 bytes: tag, two length bytes, two letters and the
        // NUL.
        out = "s:" + std::string(text, strnlen(text, n));
        pos += n + 4;
        return true;
    }
    case 't': {
        // A table is key and value pairs until a nil stands where a key would. The bytes for 't',
        // the string "a", the integer 5 and 'n' become "t{s:a=i:5}".
        pos += 1;
        out = "t{";
        bool first = true;
        for (;;) {
            std::string key, value;
            if (!DecodeOne(data, length, pos, key, depth + 1))
                return false;
            // Only a nil decodes to the bare "n"; a string key "n" reads "s:n" and so does not end
            // the table.
            if (key == "n")
                break;
            if (!DecodeOne(data, length, pos, value, depth + 1))
                return false;
            if (!first)
                out += ",";
            out += key + "=" + value;
            first = false;
        }
        out += "}";
        return true;
    }
    default:
        return false;
    }
}

// The bag lock's calls carry its password: a log names them but never shows their texts.
const char* const kSecretCalls[] = {"ReqRstBoxPwd", "ReqOpPS"};

// A record carries only the CRC of a call's name, so the names are hashed and compared with it.
bool IsSecretCall(uint32_t crc)
{
    for (const char* n : kSecretCalls)
        if (SFakeGameServer::NameCrc(n) == crc)
            return true;
    return false;
}

// The named calls a log names instead of showing their CRC: the requests the scenario waits
// for, the social requests the server answers and a few the client sends on its own.
const char* KnownCallName(uint32_t crc)
{
    // Each name is hashed anew on every lookup, so a call is added by writing its name into one of
    // these lists. A call in none of them is still decoded and recorded; SFakeDescribe then shows
    // its CRC in hex.
    static const char* const kNames[] = {"Buy", "Sell", "ReqRcvT", "ReqAbandonT", "ReqStopMovie", "ReqCbtChgSkill",
                                         "ReqTriggerPlay", "ReqProcGame", "ReqLgRoLs", "ReqLgout", "ReqChatBS",
                                         "Dialg", "ReqTrans", "ReqRecPos", "RespInvite",
                                         "ReqLoginRwd", "ReqTgtRwd", "ReqEnterInst",
                                         "ReqOpenMail", "ReqArange", "ReqVipGift", "ReqSwFight",
                                         "ViewCrt", "ViewCrtN", "ViewCrtU", "StoreG", "ReqInlay", "Pick",
                                         "FAddFrd", "FRmvFrd", "FRplAddFrd", "FGiveFat", "FRecFat", "ReqComp",
                                         "ViewEquipN", "ViewItem", "ReqAssess", "SkillLvUp", "Revive", "RspRwordT",
                                         "DiaInput", "CloseDlg", "ReqShareT", "ReqSRst"};
    for (const char* n : kNames)
        if (SFakeGameServer::NameCrc(n) == crc)
            return n;
    // The instance choice's level and the player's caught input.
    static const char* const kChoices[] = {"ReqSelIsLv", "ReqSpecialInput"};
    // The instance choice's mode, the question which instances the role may enter and the
    // instance's ranks.
    static const char* const kInstanceAsks[] = {"ReqSelIsMd", "ReqIsCanE", "ReqFirstK", "ReqInstT"};
    for (const char* n : kInstanceAsks)
        if (SFakeGameServer::NameCrc(n) == crc)
            return n;
    // The instance left, its star reward and a task offer put off.
    static const char* const kPutOff[] = {"LInst", "ReqStarRwd", "CancelRcv"};
    for (const char* n : kPutOff)
        if (SFakeGameServer::NameCrc(n) == crc)
            return n;
    for (const char* n : kChoices)
        if (SFakeGameServer::NameCrc(n) == crc)
            return n;
    // The market's: the auction, the item mall, the game masters and the VIP card.
    static const char* const kMarket[] = {"AucSrch",   "AucBid",    "IBSpSrch",  "IBBuy",
                                          "ReqCmtQue", "ReqGetQue", "VCardRcvT", "ReqFreeTrans", "ReqLgInfo", "AucReqSrch",
                                          "ReqLgMem"};
    for (const char* n : kMarket)
        if (SFakeGameServer::NameCrc(n) == crc)
            return n;
    // The secret calls are named here like the rest; SFakeDescribe hides their texts on its own.
    for (const char* n : kSecretCalls)
        if (SFakeGameServer::NameCrc(n) == crc)
            return n;
    return nullptr;
}

}  // namespace

// Values decoded before a bad one stay in out, so a caller can still show them. No bytes at all is
// a valid, empty list.
bool SFakeDecodeValues(const uint8_t* data, uint32_t length, std::vector<std::string>& out)
{
    uint32_t pos = 0;
    while (pos < length) {
        std::string v;
        if (!DecodeOne(data, length, pos, v, 0))
            return false;
        out.push_back(v);
    }
    return true;
}

// Unwraps a reliable request first, then fills only the fields of the inner record's category. A
// record too short or of an unknown kind keeps the defaults, which is how the later code tells the
// kinds apart.
SFakeRecord SFakeDecode(const uint8_t* data, uint32_t length)
{
    SFakeRecord rec;
    rec.m_Bytes.assign(data, data + length);
    rec.m_Inner = rec.m_Bytes;
    // The wrapper is five bytes: the category 0x14 and the 32-bit sequence number. What follows is
    // decoded just as if it had come unwrapped.
    if (length >= 5 && data[0] == 0x14) {
        rec.m_Reliable = true;
        rec.m_Sequence = SLoadLe32(data + 1);
        rec.m_Inner.erase(rec.m_Inner.begin(), rec.m_Inner.begin() + 5);
    }
    const std::vector<uint8_t>& in = rec.m_Inner;
    // A wrapper with nothing inside ends here, still marked reliable, so HandleRecord can
    // acknowledge it.
    if (in.empty())
        return rec;
    rec.m_Category = in[0];
    switch (in[0]) {
    case 0:
        // The category byte and the name's CRC come first; the type-tagged arguments start at byte
        // 5. A call without arguments has exactly five bytes and m_ArgsOk stays true in effect, as
        // an empty list decodes.
        if (in.size() >= 5) {
            rec.m_IsNamedCall = true;
            rec.m_NameCrc = SLoadLe32(in.data() + 1);
            rec.m_ArgsOk = SFakeDecodeValues(in.data() + 5, static_cast<uint32_t>(in.size() - 5), rec.m_Args);
        }
        break;
    case 1:
        // Exactly the category, one state byte and a 32-bit time. HandleRecord relies on this size
        // when it copies the four time bytes from offset 2.
        if (in.size() == 6) {
            rec.m_IsKeepAlive = true;
            rec.m_NetState = in[1];
            rec.m_SendTime = SLoadLe32(in.data() + 2);
        }
        break;
    case 2:
        if (in.size() >= 2) {
            // Set even when the fields behind it are too short; TextField then leaves the names
            // empty.
            rec.m_LoginSubId = in[1];
            switch (in[1]) {
            case 0:
            case 7:
                rec.m_Account = TextField(in, 2, 32);
                break;
            case 8:
            case 9:
                rec.m_Account = TextField(in, 2, 33);
                break;
            case 1:
                rec.m_RoleName = TextField(in, 7, 17);
                break;
            case 2:
            case 3:
                rec.m_RoleName = TextField(in, 2, 17);
                break;
            // The two names lie next to each other: the first covers bytes 2 to 18, so the second
            // starts at 19.
            case 5:
                rec.m_RoleName = TextField(in, 2, 17);
                rec.m_NewName = TextField(in, 19, 17);
                break;
            default:
                break;
            }
        }
        break;
    case 15:
        // The text starts at byte 6, behind the category, the sub-id and the 32-bit channel. It
        // fills the rest of the record, so its width follows from the record's size.
        if (in.size() >= 7 && in[1] == 0) {
            rec.m_ChatSubId = 0;
            rec.m_ChatChannel = SLoadLe32(in.data() + 2);
            rec.m_ChatText = TextField(in, 6, in.size() - 6);
        } else if (in.size() >= 20 && in[1] == 1) {
            rec.m_ChatSubId = 1;
            rec.m_ChatTo = TextField(in, 2, 17);
            rec.m_ChatText = TextField(in, 19, in.size() - 19);
        }
        break;
    default:
        break;
    }
    return rec;
}

// Tests the kinds in turn by the marks SFakeDecode left: the two flags, then the sub-ids, which
// are -1 unless a record of their category set them. Anything else is told by category and size
// alone.
std::string SFakeDescribe(const SFakeRecord& rec)
{
    char buf[128];
    std::string line;
    if (rec.m_Reliable) {
        snprintf(buf, sizeof(buf), "reliable #%u ", rec.m_Sequence);
        line += buf;
    }
    if (rec.m_IsNamedCall) {
        const char* name = KnownCallName(rec.m_NameCrc);
        if (name) {
            line += std::string("call ") + name + "(";
        } else {
            snprintf(buf, sizeof(buf), "call %08x(", rec.m_NameCrc);
            line += buf;
        }
        const bool secret = IsSecretCall(rec.m_NameCrc);
        // Only the string arguments of a secret call are replaced, so ReqOpPS with one text reads
        // "call ReqOpPS(s:(hidden))". A new call that carries a secret must be added to
        // kSecretCalls, or its text shows up in the log.
        for (size_t i = 0; i < rec.m_Args.size(); ++i)
            line += (i ? ", " : "") + (secret && rec.m_Args[i].compare(0, 2, "s:") == 0 ? "s:(hidden)" : rec.m_Args[i]);
        // The arguments that decoded before the bad one are still listed.
        line += rec.m_ArgsOk ? ")" : " <bad values>)";
    } else if (rec.m_IsKeepAlive) {
        snprintf(buf, sizeof(buf), "keep-alive net %u time %u", rec.m_NetState, rec.m_SendTime);
        line += buf;
    } else if (rec.m_LoginSubId >= 0) {
        snprintf(buf, sizeof(buf), "login/role record %d", rec.m_LoginSubId);
        line += buf;
        if (!rec.m_Account.empty())
            line += " account " + rec.m_Account;
        if (!rec.m_RoleName.empty())
            line += " role " + rec.m_RoleName;
    } else if (rec.m_ChatSubId == 0) {
        snprintf(buf, sizeof(buf), "chat line in channel %u: ", rec.m_ChatChannel);
        line += buf + rec.m_ChatText;
    } else if (rec.m_ChatSubId == 1) {
        line += "private chat line to " + rec.m_ChatTo + ": " + rec.m_ChatText;
    } else {
        snprintf(buf, sizeof(buf), "category %u, %zu bytes", rec.m_Category, rec.m_Inner.size());
        line += buf;
    }
    return line;
}

// --- SFakeGameServer ---

SFakeGameServer::SFakeGameServer() = default;

// A std::thread destroyed while joinable ends the program, so the loop has to be joined here at
// the latest.
SFakeGameServer::~SFakeGameServer() { Stop(); }

// The caller owns the returned descriptor and has to close it. bound is written only on success.
int SFakeListen(uint16_t port, uint16_t& bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    // Lets a restarted server take the same port while connections of the last run still linger in
    // the kernel.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    socklen_t len = sizeof(sa);
    // getsockname overwrites sa with the address really bound. With port 0 that is the only way to
    // learn which port the kernel chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    bound = ntohs(sa.sin_port);
    return fd;
}

// Refuses while the server already listens; after Stop it may be called again.
bool SFakeGameServer::Start(uint16_t port)
{
    if (m_ListenFd >= 0)
        return false;
    m_ListenFd = SFakeListen(port, m_Port);
    if (m_ListenFd < 0)
        return false;
    // Cleared before the thread starts: after an earlier Stop it is still true, and Loop would
    // return at once.
    m_Stop = false;
    m_Thread = std::thread(&SFakeGameServer::Loop, this);
    return true;
}

// Does nothing when the server is not listening, so a second call, or the destructor's after an
// explicit one, is harmless.
void SFakeGameServer::Stop()
{
    if (m_ListenFd < 0)
        return;
    m_Stop = true;
    // The thread ends before the descriptors are closed. Otherwise Loop could poll or accept on a
    // number the system had already given to something else.
    if (m_Thread.joinable())
        m_Thread.join();
    {
        std::lock_guard<std::mutex> lock(m_SendMutex);
        CloseClientLocked("the server stops");
    }
    ::close(m_ListenFd);
    m_ListenFd = -1;
}

// The server thread: one poll over the listening socket and the one client. Accept, ReadClient,
// HandleRecord and the SetOnRecord function all run on it, so a slow handler holds up everything
// the client sends next.
void SFakeGameServer::Loop()
{
    while (!m_Stop) {
        int clientFd;
        {
            // Taken as a copy, since other threads may close the client; holding the lock through
            // poll would block every send.
            std::lock_guard<std::mutex> lock(m_SendMutex);
            clientFd = m_ClientFd;
        }
        pollfd fds[2] = {{m_ListenFd, POLLIN, 0}, {clientFd, POLLIN, 0}};
        // The short timeout lets the loop notice m_Stop within about 5 ms even when no socket
        // stirs. Without a client only the listening socket is passed.
        const int n = ::poll(fds, clientFd >= 0 ? 2 : 1, 5);
        if (n <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            Accept();
        // Hang-ups and errors go to ReadClient as well, because its recv tells what happened and
        // closes the link.
        if (clientFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadClient();
    }
}

void SFakeGameServer::Accept()
{
    const int fd = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    std::lock_guard<std::mutex> lock(m_SendMutex);
    // There is one client at a time. The old descriptor is closed before its number is
    // overwritten, or it would leak.
    CloseClientLocked("a new link takes its place");
    m_ClientFd = fd;
    // Drops a half-received record of the old link, which would otherwise be joined to the new
    // link's first bytes and break the framing.
    m_InBuf.clear();
    ++m_AcceptCount;
    m_RecCond.notify_all();
}

void SFakeGameServer::ReadClient()
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_SendMutex);
        // Read again rather than passed in, as Accept may have replaced the client since the poll.
        fd = m_ClientFd;
    }
    if (fd < 0)
        return;
    uint8_t buf[16384];
    // Never blocks: if the poll's event belonged to a link just replaced, the new one may have
    // nothing to read yet, and the EAGAIN is passed over below.
    const ssize_t got = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        const std::string why = got == 0 ? std::string("the client closed it") : "a read failed: " + std::string(strerror(errno));
        std::lock_guard<std::mutex> lock(m_SendMutex);
        // The client may have been closed or replaced while the lock was not held; only the link
        // that failed is closed.
        if (m_ClientFd == fd)
            CloseClientLocked(why.c_str());
        return;
    }
    if (got < 0)
        return;
    // TCP keeps no record borders, so one read may bring several records or a part of one. Bytes
    // gather here until a whole record is present.
    m_InBuf.insert(m_InBuf.end(), buf, buf + got);
    size_t pos = 0;
    while (m_InBuf.size() - pos >= 4) {
        const uint32_t len = SLoadLe32(m_InBuf.data() + pos);
        // Checked before the body is waited for, so a huge length cannot make the buffer grow
        // without end.
        if (len > kMaxRecord) {
            const std::string why = "a record of " + std::to_string(len) + " bytes, over the limit";
            std::lock_guard<std::mutex> lock(m_SendMutex);
            if (m_ClientFd == fd)
                CloseClientLocked(why.c_str());
            m_InBuf.clear();
            return;
        }
        // The body is not all there. A 6-byte record needs 10 bytes with its prefix; if 8 have
        // come, they stay for the next read.
        if (m_InBuf.size() - pos - 4 < len)
            break;
        // Called without m_SendMutex held, since the handling sends answers and SendRecord takes
        // that lock itself.
        HandleRecord(m_InBuf.data() + pos + 4, len);
        pos += 4 + len;
    }
    // The whole records are removed in one go after the loop, so the rest is moved only once per
    // read.
    m_InBuf.erase(m_InBuf.begin(), m_InBuf.begin() + static_cast<std::ptrdiff_t>(pos));
}

// The order counts: echo, record, acknowledge, handler, then the mark WaitHandled looks for.
void SFakeGameServer::HandleRecord(const uint8_t* data, uint32_t length)
{
    SFakeRecord rec = SFakeDecode(data, length);
    if (rec.m_IsKeepAlive && m_AutoEcho && !m_Silent) {
        uint8_t echo[5] = {1};
        // The echo is category 1 with the client's own send time, unchanged; the state byte is
        // left out.
        memcpy(echo + 1, rec.m_Inner.data() + 2, 4);
        SendRecord(echo, sizeof(echo));
    }
    std::function<void(const SFakeRecord&)> fn;
    {
        std::lock_guard<std::mutex> lock(m_RecMutex);
        m_Records.push_back(rec);
        // A copy, so the handler runs without m_RecMutex and may itself call GetRecords or
        // SetOnRecord without a deadlock.
        fn = m_OnRecord;
    }
    m_RecCond.notify_all();
    // Acknowledged only once recorded, so a client that sees the ack can count on the record.
    if (rec.m_Reliable && m_AutoAck && !m_Silent)
        SendAck(rec.m_Sequence);
    if (fn)
        fn(rec);
    {
        std::lock_guard<std::mutex> lock(m_RecMutex);
        // Only this thread adds records, so the size never counts one whose handler has yet to
        // run.
        m_Handled = m_Records.size();
    }
    m_RecCond.notify_all();
}

// Takes effect from the next record on; a handler already copied by HandleRecord may still be
// running when this returns.
void SFakeGameServer::SetOnRecord(std::function<void(const SFakeRecord&)> fn)
{
    std::lock_guard<std::mutex> lock(m_RecMutex);
    m_OnRecord = std::move(fn);
}

bool SFakeGameServer::HasClient()
{
    std::lock_guard<std::mutex> lock(m_SendMutex);
    return m_ClientFd >= 0;
}

bool SFakeGameServer::WaitForClient(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (HasClient())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, so a timeout of 0 still reports a client that is already there.
    return HasClient();
}

// The caller holds m_SendMutex. Without a client it does nothing and prints nothing.
void SFakeGameServer::CloseClientLocked(const char* why)
{
    if (m_ClientFd >= 0) {
        // Told on standard error, so a test that lost its link shows why the server ended it.
        fprintf(stderr, "fake game server: the client's link closed: %s\n", why);
        ::close(m_ClientFd);
        m_ClientFd = -1;
    }
}

void SFakeGameServer::CloseClient()
{
    std::lock_guard<std::mutex> lock(m_SendMutex);
    CloseClientLocked("closed on request");
}

// The caller holds m_SendMutex, which keeps two records from mixing when send takes only a part
// and the loop goes on with the rest. A failure leaves the link open here; ReadClient closes it
// when its own read fails.
bool SFakeGameServer::SendLocked(const void* data, uint32_t length)
{
    if (m_ClientFd < 0)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed link into an error; without it SIGPIPE would end
        // the whole process.
        const ssize_t n = ::send(m_ClientFd, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= static_cast<uint32_t>(n);
    }
    return true;
}

bool SFakeGameServer::SendRaw(const void* data, uint32_t length)
{
    if (m_Silent)
        return false;
    std::lock_guard<std::mutex> lock(m_SendMutex);
    return SendLocked(data, length);
}

bool SFakeGameServer::SendRecord(const void* data, uint32_t length)
{
    if (m_Silent)
        return false;
    // Prefix and payload go out as one buffer under one lock, so no other thread's bytes can come
    // between them. Five bytes of payload make a frame of 9.
    std::vector<uint8_t> frame;
    frame.reserve(length + 4);
    PutLe32(frame, length);
    frame.insert(frame.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    std::lock_guard<std::mutex> lock(m_SendMutex);
    return SendLocked(frame.data(), static_cast<uint32_t>(frame.size()));
}

std::vector<uint8_t> SFakeGameServer::MakeBundle(const std::vector<std::vector<uint8_t>>& messages, bool compress)
{
    std::vector<uint8_t> body;
    for (const auto& m : messages) {
        // The length is 16 bits, low byte first: a message of 300 bytes is preceded by 2C 01. A
        // message must therefore stay below 65536 bytes.
        body.push_back(static_cast<uint8_t>(m.size()));
        body.push_back(static_cast<uint8_t>(m.size() >> 8));
        body.insert(body.end(), m.begin(), m.end());
    }
    // The category and the compression flag stay uncompressed, so the receiver can read how to
    // treat the rest.
    std::vector<uint8_t> rec = {0, static_cast<uint8_t>(compress ? 1 : 0)};
    if (!compress) {
        rec.insert(rec.end(), body.begin(), body.end());
        return rec;
    }
    SMLZOCompressor lzo;
    std::vector<char> out(SMLZOCompressor::MaxCompressedSize(static_cast<unsigned int>(body.size())));
    // Goes in as the room in out and comes back as the size used, which is why only outLen bytes
    // are copied below.
    unsigned int outLen = static_cast<unsigned int>(out.size());
    if (!lzo.Compress(out.data(), &outLen, body.data(), static_cast<unsigned int>(body.size())))
        return std::vector<uint8_t>();
    rec.insert(rec.end(), out.begin(), out.begin() + outLen);
    return rec;
}

bool SFakeGameServer::SendBundle(const std::vector<std::vector<uint8_t>>& messages, bool compress)
{
    return SendRecord(MakeBundle(messages, compress));
}

bool SFakeGameServer::SendScriptCall(uint32_t id, const std::vector<uint8_t>& packedArgs)
{
    // The id follows the category byte as 32 bits, and the arguments are appended as they are,
    // unchecked.
    std::vector<uint8_t> rec = {2};
    PutLe32(rec, id);
    rec.insert(rec.end(), packedArgs.begin(), packedArgs.end());
    return SendRecord(rec);
}

bool SFakeGameServer::SendAck(uint32_t sequence)
{
    // Five bytes in all; sequence 7 gives 82 07 00 00 00.
    std::vector<uint8_t> rec = {0x82};
    PutLe32(rec, sequence);
    return SendRecord(rec);
}

std::vector<SFakeRecord> SFakeGameServer::GetRecords()
{
    std::lock_guard<std::mutex> lock(m_RecMutex);
    // A copy, so the caller can walk through it while the server thread goes on adding records.
    return m_Records;
}

size_t SFakeGameServer::GetRecordCount()
{
    std::lock_guard<std::mutex> lock(m_RecMutex);
    return m_Records.size();
}

void SFakeGameServer::ClearRecords()
{
    std::lock_guard<std::mutex> lock(m_RecMutex);
    m_Records.clear();
    // Indexes start again at 0 for the next record, so the count WaitHandled compares with them
    // has to start again too.
    m_Handled = 0;
}

bool SFakeGameServer::WaitFor(const std::function<bool(const std::vector<SFakeRecord>&)>& pred, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_RecMutex);
    // pred is tried at once and again after each notice, so records that came before the call
    // count as well. On a timeout its last result is returned.
    return m_RecCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(m_Records); });
}

bool SFakeGameServer::WaitHandled(size_t index, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_RecMutex);
    // The index counts from 0, so record 0 is done once m_Handled is 1.
    return m_RecCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_Handled > index; });
}

uint32_t SFakeGameServer::NameCrc(const char* name)
{
    return name ? SToCrc32(name, static_cast<int>(strlen(name))) : 0;
}
