// The sample world on Mesa's software renderer. A frame of the meadow (the client's scene, the
// hero followed by the camera); its floor, the same frame's GL calls replayed raw, is in
// frame_replay_bench.cpp. The map's load through the facade against its floor: reading the bytes
// of the files it reads, and with what it leaves to the first frame that draws the ground; a first
// entry (the load and the frames that draw it, from an emptied cache and device) against the
// bytes of every file it reads.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/graphic/file_loader.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/thread_param_data.h"
#include "engine/world/map.h"
#include "engine/world/terrain.h"
#include "system/thread.h"
#include "tests/support/sample_world_kit.h"
#include "tools/content/content_writer.h"

namespace {

using znvcontent::SampleWorld;

// One world for the whole program: the facade and the client scene are process singletons.
znvtest::SampleWorldOnMesa& TheWorld() { return znvtest::SharedSampleWorld(); }

void BM_SampleMapFrame(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    SGLES2ResetCallCounts();
    uint64_t frames = 0;
    for (auto _ : state) {
        w.Frame();
        ++frames;
    }
    const SGLES2CallCounts& c = SGLES2GetCallCounts();
    state.counters["draws"] = double(frames ? c.nDraw / frames : 0);
    state.counters["vertices"] = double(frames ? c.nElements / frames : 0);
}
// The CPU column counts every thread of the process: Mesa's rasterising threads do most of a frame.
BENCHMARK(BM_SampleMapFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

// ---- The map's load ----
// At the map's content and at 16 times it; the floor reads every file the load opened. Each run
// leaves the map as the world opened it, at its content, for whatever runs next.

// The content scale the map's files in the world's folder hold (the kit writes 1).
uint32_t g_MapScale = 1;
// What a measured load covers: the load alone, or a first entry (the load, then the frames that
// draw the map until whatever they asked for is in: its textures and light map, read, decoded
// and sent to the device).
enum class Entry { Load, FirstEntry };

// Per content scale and entry, the files one entry opened, as the kernel saw them opened, and
// those of them the loader thread read (the rest the engine thread reads as it goes).
std::map<std::pair<uint32_t, Entry>, std::vector<std::string>> g_LoadFiles;
std::map<std::pair<uint32_t, Entry>, std::vector<std::string>> g_LoaderFiles;

// Objects still in the cache after the last unload's purge: nothing of the map may stay.
size_t g_HeldAfterPurge = 0;
// Frames an entry ran, drawing or not, and those of them that drew.
uint64_t g_EntryFrames = 0;
uint64_t g_EntryDrawnFrames = 0;

SFileAsynLoader* Loader() { return dynamic_cast<SFileAsynLoader*>(SGetResourceLoader()); }

// One frame of an entry, counted, and counted as drawn when it sent a draw to the device. The
// frames come at the engine's own pace, one frame gap apart, as a player's client runs them: a
// shorter step would count a call that the facade turns away as too soon for a frame.
void EntryFrame(znvtest::SampleWorldOnMesa& w)
{
    const uint64_t draws = SGLES2GetCallCounts().nDraw;
    w.Frame(SGraphic::FRAME_GAP_MS);
    ++g_EntryFrames;
    if (SGLES2GetCallCounts().nDraw != draws) ++g_EntryDrawnFrames;
}

// Until the loader thread has read every file queued so far and each completion lies in the ring
// for the frame to take, or nothing is queued: as it has between two frames at the client's
// display pace, where a read takes far less than a frame. A completion counted as written is not
// yet one the frame can take: a loader thread held up between the two (a busy machine) would let
// the frames run on without it, and the frame bound below, not the time, end the load. A
// frame run sooner would only update the scene, which the program does at its display pace whether
// a map loads or not. The wait sleeps: a spinning wait would count as the load's CPU.
//
// What the harness itself spends on the engine thread (these waits, with their polls and sleeps,
// and its reads of what the loader read) is no part of what a player pays: a client sleeps once
// between two frames whether a map loads or not. It is taken out of a measured load's CPU.
uint64_t g_HarnessCpuNs = 0;

uint64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

uint64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// Counts the engine thread's CPU from here to the end of the scope as the harness's.
class HarnessWork {
public:
    HarnessWork() : m_Start(ThreadCpuNs()) {}
    ~HarnessWork() { g_HarnessCpuNs += ThreadCpuNs() - m_Start; }
    HarnessWork(const HarnessWork&) = delete;
    HarnessWork& operator=(const HarnessWork&) = delete;

private:
    uint64_t m_Start;
};

// A measured entry's CPU, in seconds, of `spentNs` over the entry: the time column of the load's
// benchmarks (their CPU column is the whole process's, the harness included).
double LoadCpuSeconds(uint64_t spentNs)
{
    return double(spentNs - std::min(spentNs, g_HarnessCpuNs)) / 1e9;
}

void AwaitCompletion(SFileAsynLoader* loader)
{
    if (!loader) return;
    HarnessWork harness;
    SThreadParamData& done = loader->GetCompletionRing();
    for (int i = 0; i < 100000; ++i) {
        const size_t pending = loader->PendingLoads();
        if (pending == 0 || done.GetReadableCount() >= pending) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Runs frames until two pass in a row in which the loader neither started nor ended a load, with
// none pending: whatever the frames' updates ask for (a mesh, then the effects it carries) is in.
// One quiet frame is not enough: the frame after a mesh arrives hangs its effects on the instance,
// and only their first update, a frame later, asks for their files.
bool SettleLoads(znvtest::SampleWorldOnMesa& w)
{
    SFileAsynLoader* loader = Loader();
    if (!loader) return true;
    int quiet = 0;
    for (int i = 0; i < 100000; ++i) {
        AwaitCompletion(loader);
        const uint32_t before = loader->Activity();
        EntryFrame(w);
        quiet = loader->PendingLoads() == 0 && loader->Activity() == before ? quiet + 1 : 0;
        if (quiet == 2) return true;
    }
    return false;
}

// The kernel's open notifications for every folder below the world's folder (the current one).
class OpenRecorder {
public:
    OpenRecorder() : m_Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        Watch(".");
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(".", ec))
            if (e.is_directory(ec)) Watch(e.path().string());
    }
    ~OpenRecorder()
    {
        if (m_Fd >= 0) close(m_Fd);
    }
    OpenRecorder(const OpenRecorder&) = delete;
    OpenRecorder& operator=(const OpenRecorder&) = delete;

    bool Ok() const { return m_Fd >= 0 && !m_Folders.empty(); }
    // The files opened since the last call, each once, in the order first opened.
    std::vector<std::string> Take()
    {
        std::vector<std::string> files;
        alignas(inotify_event) char buffer[65536];
        ssize_t n = 0;
        while ((n = read(m_Fd, buffer, sizeof(buffer))) > 0)
            for (ssize_t at = 0; at < n;) {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if ((e->mask & IN_ISDIR) || e->len == 0 || !m_Folders.count(e->wd)) continue;
                const std::string path = m_Folders[e->wd] + "/" + e->name;
                if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
            }
        return files;
    }

private:
    void Watch(const std::string& folder)
    {
        if (m_Fd < 0) return;
        const int wd = inotify_add_watch(m_Fd, folder.c_str(), IN_OPEN);
        if (wd >= 0) m_Folders[wd] = folder;
    }
    int m_Fd;
    std::map<int, std::string> m_Folders;
};

// The files the loader thread read, as its read hook hands them over, each with the "./" the
// open notifications name it with. A measured entry watches its files through this and not through
// the kernel's notifications: those are charged to every open and read of the reading thread, a
// cost of the harness's watch a player's client never pays. For the same reason the hook, which
// runs on the loader thread inside the measured time, only copies the path into room kept from
// one entry to the next: a string made per read (an allocation, often another for "./") was
// charged to every load as the loader's work. The strings are made when the harness takes them,
// on its own time.
class LoaderReads {
public:
    LoaderReads()
    {
        s_Active.store(this);
        SFileAsynLoader::SetReadHook(&Heard);
    }
    ~LoaderReads()
    {
        SFileAsynLoader::SetReadHook(nullptr);
        s_Active.store(nullptr);
    }
    LoaderReads(const LoaderReads&) = delete;
    LoaderReads& operator=(const LoaderReads&) = delete;

    // The paths read since the last call, in the order read.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        std::lock_guard<std::mutex> lock(m_Mutex);
        taken.reserve(m_nHeard);
        for (size_t i = 0; i < m_nHeard; ++i) taken.emplace_back(m_Heard[i].szPath);
        m_nHeard = 0;
        return taken;
    }

private:
    struct HeardPath {
        char szPath[SFileAsynLoader::PATH_SIZE + 2];
    };
    static void Heard(const char* path)
    {
        LoaderReads* self = s_Active.load();
        if (!self || !path) return;
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        if (self->m_nHeard == self->m_Heard.size()) self->m_Heard.emplace_back();
        char* to = self->m_Heard[self->m_nHeard++].szPath;
        const size_t prefix = std::strncmp(path, "./", 2) == 0 ? 0 : 2;
        std::memcpy(to, "./", prefix);
        const size_t length = strnlen(path, SFileAsynLoader::PATH_SIZE);
        std::memcpy(to + prefix, path, length);
        to[prefix + length] = '\0';
    }
    static std::atomic<LoaderReads*> s_Active;
    std::mutex m_Mutex;
    std::vector<HeardPath> m_Heard;
    size_t m_nHeard = 0;
};
std::atomic<LoaderReads*> LoaderReads::s_Active{nullptr};

// The files of an entry the loader reads (recorded once, below) that the entry being measured has
// read so far, and the files it read besides them (none when the recorded set is whole).
class EntryFiles {
public:
    EntryFiles(const std::vector<std::string>& files, LoaderReads& reads) : m_Files(files), m_Reads(reads) {}
    // Forgets what was opened before: the entry starts now.
    void Begin()
    {
        HarnessWork harness;
        m_Reads.Take();
        m_Opened.assign(m_Files.size(), 0);
        m_Missing = m_Files.size();
    }
    void Note()
    {
        HarnessWork harness;
        for (const std::string& f : m_Reads.Take()) {
            const size_t at = size_t(std::find(m_Files.begin(), m_Files.end(), f) - m_Files.begin());
            if (at == m_Files.size()) {
                if (std::find(m_Outside.begin(), m_Outside.end(), f) == m_Outside.end()) m_Outside.push_back(f);
            } else if (!m_Opened[at]) {
                m_Opened[at] = 1;
                --m_Missing;
            }
        }
    }
    size_t Missing() const { return m_Missing; }
    // The first of the recorded files not opened yet, for the reason of a failed load.
    std::string FirstMissing() const
    {
        for (size_t i = 0; i < m_Files.size(); ++i)
            if (!m_Opened[i]) return m_Files[i];
        return {};
    }
    // Files opened outside the recorded set over every entry measured.
    size_t Outside() const { return m_Outside.size(); }

private:
    const std::vector<std::string>& m_Files;
    LoaderReads& m_Reads;
    std::vector<char> m_Opened;
    size_t m_Missing = 0;
    std::vector<std::string> m_Outside;
};

// Runs frames until the entry has opened every file of its recorded set, then until the loads
// those frames asked for are in. The map's effects ask for some files only as their first
// particles are born (the flock's wisps and birds): a load that stopped before them in one run and
// after them in another would read a different set of files each time. False when the set is not
// read within a minute of frames.
bool ReadEveryEntryFile(znvtest::SampleWorldOnMesa& w, EntryFiles* files)
{
    if (!files) return true;
    files->Note();
    if (files->Missing() == 0) return true;
    for (int i = 0; files->Missing() > 0 && i < 60000 / SGraphic::FRAME_GAP_MS; ++i) {
        AwaitCompletion(Loader());
        EntryFrame(w);
        files->Note();
    }
    return files->Missing() == 0 && SettleLoads(w);
}

// Closes the map once the loader is idle and empties the cache, so that the next load reads every
// file again.
void UnloadMap(znvtest::SampleWorldOnMesa& w)
{
    SettleLoads(w);
    w.Graphic()->CloseMap(SampleWorld::kMap);
    w.Frame();
    if (SResourceCache* cache = SGetResourceCache()) {
        cache->PurgeAll();
        g_HeldAfterPurge = cache->GetCount();
    }
}

// Opens the map through the facade and runs frames (drawing nothing) until it is loaded: its nodes
// placed, its navigation ready, and whatever they ask for (the meshes, the effects those carry)
// loaded too. A frame runs when the loader thread has a read to hand over, or none queued. With
// `files`, the load ends as the last of them is in: each read, and every load asked for completed
// on the engine thread. The quiet frames a settle runs after that only find that nothing more is
// asked (the `files_outside` counter checks that no file outside the set was opened): they are the
// client running on, not the load.
bool LoadMap(znvtest::SampleWorldOnMesa& w, EntryFiles* files = nullptr)
{
    if (files) files->Begin();
    if (!w.Graphic()->OpenMap(SampleWorld::kMap)) return false;
    SMap* map = w.Map(SampleWorld::kMap);
    const auto in = [&] {
        if (!map->IsLoaded()) return false;
        if (!files) return true;
        // What the loader read is looked at only once nothing is pending, which a load's last
        // frame finds: a read of them at every frame would count as the load's work.
        SFileAsynLoader* loader = Loader();
        if (loader && loader->PendingLoads() != 0) return false;
        files->Note();
        return files->Missing() == 0;
    };
    for (int i = 0; map && !in() && i < 60000 / SGraphic::FRAME_GAP_MS; ++i) {
        AwaitCompletion(Loader());
        EntryFrame(w);
    }
    if (!map || !map->IsLoaded()) return false;
    return files ? files->Missing() == 0 : SettleLoads(w);
}

// The map at `scale` times its content, loaded and current: its files are written again by the
// content writer when the folder holds another scale. Empty, or why not.
std::string UseMapAt(znvtest::SampleWorldOnMesa& w, uint32_t scale)
{
    if (!w.Ok()) return w.Error();
    if (g_MapScale == scale) return {};
    w.Graphic()->EnableRender(0);
    UnloadMap(w);
    std::string error;
    if (!znvcontent::WriteSampleMap(scale, &error)) return error;
    g_MapScale = scale;
    if (!LoadMap(w)) return "the map did not load";
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    w.Graphic()->EnableRender(1);
    // What the first frames ask for (the materials, the effects) is in before anything measures.
    return SettleLoads(w) ? std::string() : "the map's first frames did not finish loading";
}

// One entry into the closed map: the load (with drawing off for a load alone) and, for a first
// entry, the map made current and drawn until the frames ask for nothing more; with `files`, until
// the entry has read each of them. A first entry draws throughout, as a player's screen does:
// turning drawing off and on again is the client going to the background and back, which drops the
// device's render targets and frame buffer.
bool EnterMap(znvtest::SampleWorldOnMesa& w, Entry entry, EntryFiles* files = nullptr)
{
    if (entry == Entry::Load) return LoadMap(w, files);
    if (files) files->Begin();
    if (!LoadMap(w)) return false;
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    return SettleLoads(w) && ReadEveryEntryFile(w, files);
}

// The map at `scale` in the folder and loaded, and the files an entry into it reads: what three
// entries opened, each followed by the map's first second of frames (its effects' first particles
// ask for files of their own), recorded the first time it is asked. Empty, with the reason in
// `error`, when a load failed.
const std::vector<std::string>& FilesTheLoadReads(znvtest::SampleWorldOnMesa& w, uint32_t scale, std::string* error,
                                                  Entry entry = Entry::Load)
{
    std::vector<std::string>& files = g_LoadFiles[{scale, entry}];
    *error = UseMapAt(w, scale);
    if (!error->empty() || !files.empty()) return files;
    if (entry == Entry::Load) w.Graphic()->EnableRender(0);
    OpenRecorder recorder;
    LoaderReads reads;
    std::vector<std::string>& loaderFiles = g_LoaderFiles[{scale, entry}];
    if (!recorder.Ok()) *error = "no open notifications";
    for (int load = 0; load < 3 && error->empty(); ++load) {
        UnloadMap(w);
        recorder.Take();
        reads.Take();
        if (!EnterMap(w, entry)) *error = "the map did not load";
        for (uint32_t ms = 0; ms < 1000 && error->empty(); ms += SGraphic::FRAME_GAP_MS) {
            AwaitCompletion(Loader());
            EntryFrame(w);
        }
        if (error->empty() && !SettleLoads(w)) *error = "the map's first second did not finish loading";
        for (const std::string& f : recorder.Take())
            if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
        for (const std::string& f : reads.Take())
            if (std::find(loaderFiles.begin(), loaderFiles.end(), f) == loaderFiles.end()) loaderFiles.push_back(f);
    }
    for (const std::string& f : loaderFiles)
        if (error->empty() && std::find(files.begin(), files.end(), f) == files.end())
            *error = "the loader read " + f + ", which the kernel did not see opened";
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    w.Graphic()->EnableRender(1);
    if (error->empty() && files.empty()) *error = "the load opened no file";
    if (!error->empty()) {
        files.clear();
        loaderFiles.clear();
    }
    return files;
}

// The files of an entry recorded above that the loader thread reads: what a measured entry waits for.
const std::vector<std::string>& FilesTheLoaderReads(uint32_t scale, Entry entry)
{
    return g_LoaderFiles[{scale, entry}];
}

uint64_t FileBytes(const std::vector<std::string>& files)
{
    uint64_t bytes = 0;
    std::error_code ec;
    for (const std::string& f : files) bytes += std::filesystem::file_size(f, ec);
    return bytes;
}

// The terrain work a load leaves to the first frame that draws the ground: every block's normals
// (the meadow's camera, at its middle, sees every block).
void MakeFirstDrawNormals(znvtest::SampleWorldOnMesa& w)
{
    SMap* map = w.Map(SampleWorld::kMap);
    if (!map) return;
    for (SSceneNode* node : map->m_Nodes)
        if (node && node->IsKindOf(STerrain::StaticClass())) {
            const STerrain* t = static_cast<const STerrain*>(node);
            if (t->m_GridSize > 0) t->EnsureNormals(0, 0, t->m_GridSize - 1, t->m_GridSize - 1);
        }
}

// The completion ring as a stop finds it: what the loader wrote and the frames took.
std::string Completions(SFileAsynLoader* loader)
{
    if (!loader) return {};
    const SThreadParamData& done = loader->GetCompletionRing();
    return ", completions " + std::to_string(done.GetWrittenCount()) + " written, " +
           std::to_string(done.GetReadCount()) + " taken, " + std::to_string(done.GetReadableCount()) + " to take";
}

// Opening the map at the content scale of the argument through the facade until it is loaded,
// drawing nothing meanwhile; the cache is emptied between runs so every run reads the files. With
// `firstDraw`, also the terrain work the first frame that draws it does.
void MeasureMapLoad(benchmark::State& state, bool firstDraw)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    const uint32_t scale = uint32_t(state.range(0));
    std::string error;
    const std::vector<std::string>& files = FilesTheLoadReads(w, scale, &error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    LoaderReads reads;
    const std::vector<std::string>& loaderFiles = FilesTheLoaderReads(scale, Entry::Load);
    EntryFiles opened(loaderFiles, reads);
    w.Graphic()->EnableRender(0);
    uint64_t frames = 0, harnessNs = 0, engineNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UnloadMap(w);
        g_EntryFrames = 0;
        state.ResumeTiming();
        g_HarnessCpuNs = 0;
        const uint64_t start = ProcessCpuNs();
        const uint64_t engineStart = ThreadCpuNs();
        if (!LoadMap(w, &opened)) {
            // Which file, how many, in how many frames, what the loader still had, whether the
            // kernel's notifications were watched at all, and whether the file is still there.
            const SMap* map = w.Map(SampleWorld::kMap);
            const std::string first = opened.FirstMissing();
            std::string oldest;
            SFileAsynLoader* loader = Loader();
            const size_t pending = loader ? loader->PendingLoads(&oldest) : 0;
            std::error_code ec;
            const std::string why =
                (map && map->IsLoaded() ? "the load did not read " + first + " (" + std::to_string(opened.Missing()) +
                                              " of " + std::to_string(loaderFiles.size()) + " files unread "
                                        : std::string("the map did not load (")) +
                "in " + std::to_string(g_EntryFrames) + " frames, " + std::to_string(pending) + " loads pending" +
                (oldest.empty() ? "" : ", the oldest " + oldest) + Completions(loader) +
                (first.empty() || std::filesystem::exists(first, ec) ? "" : ", the file is gone") + ")";
            state.SkipWithError(why.c_str());
            break;
        }
        if (firstDraw) MakeFirstDrawNormals(w);
        const uint64_t engineSpent = ThreadCpuNs() - engineStart;
        state.SetIterationTime(LoadCpuSeconds(ProcessCpuNs() - start));
        engineNs += engineSpent - std::min(engineSpent, g_HarnessCpuNs);
        frames += g_EntryFrames;
        harnessNs += g_HarnessCpuNs;
    }
    const double loads = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["frames"] = double(frames) / loads;
    // What the harness spent on the engine thread, taken out of the time column.
    state.counters["harness_cpu_us"] = double(harnessNs) / 1000.0 / loads;
    // The engine thread's part of the time column (the rest is the loader thread's reads).
    state.counters["engine_cpu_us"] = double(engineNs) / 1000.0 / loads;
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(FileBytes(files));
    // Of those, the files the loader thread reads: the load ends once each of them is in.
    state.counters["loader_files"] = double(loaderFiles.size());
    // Files the loader read in a measured load that the floor does not read (0 when it is whole).
    state.counters["files_outside"] = double(opened.Outside());
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    w.Graphic()->EnableRender(1);
    error = UseMapAt(w, 1);
    if (!error.empty()) state.SkipWithError(error.c_str());
}

// Frames of `ms` each of the loaded map with drawing off.
void RunUndrawnFrames(benchmark::State& state, uint32_t ms)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    const std::string error = UseMapAt(w, 1);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    w.Graphic()->EnableRender(0);
    for (auto _ : state) w.Frame(ms);
    w.Graphic()->EnableRender(1);
}

// A frame of the loaded map with drawing off, as the load's frames run: what each of them costs
// with nothing to load (its `frames` counter says how many a load runs).
void BM_SampleMapUndrawnFrame(benchmark::State& state)
{
    RunUndrawnFrames(state, 33);
}
BENCHMARK(BM_SampleMapUndrawnFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();

// The same frame as a slow machine runs it, two seconds long: the effects advance their emitters
// through it in short steps. Its floor is the short frame above.
void BM_SampleMapUndrawnLongFrame(benchmark::State& state)
{
    RunUndrawnFrames(state, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(BM_SampleMapUndrawnLongFrame)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();

void BM_SampleMapLoad(benchmark::State& state) { MeasureMapLoad(state, false); }
// The map loads on the engine's loader thread: the time column is the CPU of every thread of the
// process over the load, less what the harness spent on the engine thread (its waits between the
// frames and its reads of what the loader read); the CPU column has the harness in.
BENCHMARK(BM_SampleMapLoad)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseManualTime();

void BM_SampleMapLoadAndFirstDraw(benchmark::State& state) { MeasureMapLoad(state, true); }
BENCHMARK(BM_SampleMapLoadAndFirstDraw)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseManualTime();

// A player's first entry into the map: the cache and the device emptied of everything the map
// brings (its meshes, effects, textures and light map), the load, then the frames that draw it
// until they ask for nothing more. Its floor is BM_SampleMapFirstEntryBytesFloor.
void MeasureFirstEntry(benchmark::State& state, bool wholeProcess)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    const uint32_t scale = uint32_t(state.range(0));
    std::string error;
    const std::vector<std::string>& files = FilesTheLoadReads(w, scale, &error, Entry::FirstEntry);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    LoaderReads reads;
    EntryFiles opened(FilesTheLoaderReads(scale, Entry::FirstEntry), reads);
    size_t held = 0;
    uint64_t frames = 0;
    uint64_t drawn = 0;
    uint64_t harnessNs = 0;
    const auto cpuNow = wholeProcess ? &ProcessCpuNs : &ThreadCpuNs;
    for (auto _ : state) {
        state.PauseTiming();
        UnloadMap(w);
        held = std::max(held, g_HeldAfterPurge);
        g_EntryFrames = 0;
        g_EntryDrawnFrames = 0;
        state.ResumeTiming();
        g_HarnessCpuNs = 0;
        const uint64_t start = cpuNow();
        if (!EnterMap(w, Entry::FirstEntry, &opened)) {
            state.SkipWithError("the map did not load, or not every file its entry reads");
            break;
        }
        state.SetIterationTime(LoadCpuSeconds(cpuNow() - start));
        frames += g_EntryFrames;
        drawn += g_EntryDrawnFrames;
        harnessNs += g_HarnessCpuNs;
    }
    // On the software renderer the drawn frames are most of an entry: while the loads that a map
    // switch throttles come in, every frame draws.
    const double iterations = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["frames"] = double(frames) / iterations;
    state.counters["drawn"] = double(drawn) / iterations;
    state.counters["harness_cpu_us"] = double(harnessNs) / 1000.0 / iterations;
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(FileBytes(files));
    state.counters["files_outside"] = double(opened.Outside());
    state.counters["held_after_purge"] = double(held);
    // The entry's drawn frames again once everything is in, on the same clock: what of the time
    // column is the frames themselves; the rest is the entry's loads and first uploads.
    uint64_t againDrawn = 0;
    uint64_t againNs = 0;
    if (!opened.Missing()) {
        for (int i = 0; i < 8; ++i) {
            const uint64_t before = g_EntryDrawnFrames;
            const uint64_t start = cpuNow();
            EntryFrame(w);
            if (g_EntryDrawnFrames != before) {
                againNs += cpuNow() - start;
                ++againDrawn;
            }
        }
    }
    state.counters["drawn_again_ms"] =
        againDrawn ? double(againNs) / 1e6 / double(againDrawn) * double(drawn) / iterations : 0.0;
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    error = UseMapAt(w, 1);
    if (!error.empty()) state.SkipWithError(error.c_str());
}

void BM_SampleMapFirstEntry(benchmark::State& state) { MeasureFirstEntry(state, true); }
BENCHMARK(BM_SampleMapFirstEntry)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseManualTime();

// The same entry, the CPU of the engine thread alone (the time column, the harness's part taken out): the program's own work (parsing, decoding,
// building, its GL calls and the uploads Mesa does in them) without the pixels Mesa's rasterising
// threads fill for the drawn frames (nor the loader thread's reads).
void BM_SampleMapFirstEntryEngineThread(benchmark::State& state) { MeasureFirstEntry(state, false); }
BENCHMARK(BM_SampleMapFirstEntryEngineThread)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

// Reading every file that load (or first entry) opened, whole.
void MeasureBytesFloor(benchmark::State& state, Entry entry)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    const uint32_t scale = uint32_t(state.range(0));
    std::string error;
    const std::vector<std::string>& files = FilesTheLoadReads(w, scale, &error, entry);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string bytes;
    for (auto _ : state) {
        for (const std::string& path : files) {
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) continue;
            char chunk[65536];
            size_t n = 0;
            bytes.clear();
            while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.append(chunk, n);
            std::fclose(f);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(FileBytes(files));
    error = UseMapAt(w, 1);
    if (!error.empty()) state.SkipWithError(error.c_str());
}

void BM_SampleMapBytesFloor(benchmark::State& state) { MeasureBytesFloor(state, Entry::Load); }
BENCHMARK(BM_SampleMapBytesFloor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SampleMapFirstEntryBytesFloor(benchmark::State& state) { MeasureBytesFloor(state, Entry::FirstEntry); }
BENCHMARK(BM_SampleMapFirstEntryBytesFloor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
