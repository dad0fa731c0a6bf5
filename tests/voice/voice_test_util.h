// Helpers of the voice tests: tones, one frequency's power, clips written by the real writer, and
// a delegate that collects the facade's reports from any thread.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "voice/encapsulator.h"
#include "voice/speex_util.h"

namespace voicetest {

inline std::vector<int16_t> Tone(double seconds, double hz = 440.0)
{
    std::vector<int16_t> s(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / 8000.0));
    return s;
}

// Power of one frequency (Goertzel).
inline double Power(const std::vector<int16_t>& s, double hz)
{
    double k = 2 * std::cos(2 * M_PI * hz / 8000.0), a = 0, b = 0;
    for (int16_t v : s) {
        double c = v + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

// Writes the samples as a clip at path, as a recording would.
inline void WriteClip(const std::string& path, const std::vector<int16_t>& pcm)
{
    Encapsulator enc(path);
    enc.PrepareForEncapsulating();
    enc.InputPCMData(pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
    enc.StopEncapsulating(false);
    enc.WaitFinished(10000);
}

// Collects the facade's reports; the finish reports may come from any thread.
class Reports : public SpeexSdkDelegate {
public:
    void onRecordStart(const std::string& id) override { Add("recstart:" + id); }
    void onRecordFinish(const std::string& result) override { Add("rec:" + result); }
    void onPlayerStart(const std::string& id) override { Add("playstart:" + id); }
    void onPlayerFinish(const std::string& id) override { Add("playfinish:" + id); }

    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Lines.push_back(line);
        m_Cond.notify_all();
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        return m_Lines;
    }
    size_t Count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        size_t n = 0;
        for (const std::string& l : m_Lines)
            if (l.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    // Waits (real time, bounded) until count lines are in.
    bool WaitFor(size_t count, int ms = 30000)
    {
        std::unique_lock<std::mutex> hold(m_Mutex);
        return m_Cond.wait_for(hold, std::chrono::milliseconds(ms), [&] { return m_Lines.size() >= count; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::vector<std::string> m_Lines;
};

}  // namespace voicetest
