// Compiler launcher: runs the compile, then checks every header the compiler read against the layers.
//
// Usage: check_compile RULES PYTHON [-S] check_compile.py --root REPO --links GRAPH [--env NAME=VALUE]...
//            -- [ccache] compiler args...
// It does what check_compile.py does for a compile, without an interpreter's start for each of the
// thousand compiles of a build: the folders and what each library may not read come from RULES, the
// table check_layers.py writes at configure time. When a header of a folder the library may not read
// is among what the compiler opened, or there is no table, the script is started with --compiled (the
// compile has run): it names the sources and headers and removes the object.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rules {
    std::vector<std::pair<std::string, std::string>> prefixes;  // longest first, as folder_of matches
    std::map<std::string, std::set<std::string>> denied;        // library -> folders it may not read
};

bool ReadRules(const char* path, Rules* rules)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name, word;
        if (!(words >> kind >> name))
            continue;
        if (kind == "P" && words >> word) {
            rules->prefixes.emplace_back(name, word);
        } else if (kind == "T") {
            std::set<std::string>& folders = rules->denied[name];
            folders.clear();
            while (words >> word)
                folders.insert(word);
        }
    }
    return true;
}

// The value of -o or -MF in the compile's arguments (also written together, -MFpath).
const char* OptionValue(const std::vector<char*>& args, const char* flag)
{
    const size_t n = std::strlen(flag);
    for (size_t i = 0; i < args.size(); ++i) {
        if (std::strcmp(args[i], flag) == 0)
            return i + 1 < args.size() ? args[i + 1] : nullptr;
        if (std::strncmp(args[i], flag, n) == 0 && args[i][n] != '\0')
            return args[i] + n;
    }
    return nullptr;
}

// The library an object belongs to: <target> of its path's CMakeFiles/<target>.dir/.
bool ObjectTarget(const std::string& obj, std::string* target)
{
    static const std::string kDir = "CMakeFiles/";
    for (size_t at = obj.find(kDir); at != std::string::npos; at = obj.find(kDir, at + 1)) {
        if (at != 0 && obj[at - 1] != '/')
            continue;
        const size_t begin = at + kDir.size();
        const size_t slash = obj.find('/', begin);
        if (slash == std::string::npos)
            return false;
        const std::string part = obj.substr(begin, slash - begin);
        if (part.size() > 4 && part.compare(part.size() - 4, 4, ".dir") == 0) {
            *target = part.substr(0, part.size() - 4);
            return true;
        }
    }
    return false;
}

// The prerequisites of a make-style dependency file (escaped spaces kept), as check_compile.py reads them.
bool ReadDepfile(const char* path, std::vector<std::string>* deps)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    for (size_t at = text.find("\\\n"); at != std::string::npos; at = text.find("\\\n", at))
        text.replace(at, 2, " ");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            size_t end = line.find_last_not_of(" \t\r\f\v");
            if (end != std::string::npos && line[end] == ':')
                continue;
        }
        const std::string body = colon == std::string::npos ? line : line.substr(colon + 2);
        std::string token;
        for (size_t i = 0; i <= body.size(); ++i) {
            const char c = i < body.size() ? body[i] : ' ';
            if (c == ' ' && (i == 0 || body[i - 1] != '\\')) {
                if (!token.empty())
                    deps->push_back(token);
                token.clear();
            } else if (c == '\\' && i + 1 < body.size() && body[i + 1] == ' ') {
                // the escaped space follows
            } else if (c == '$' && i + 1 < body.size() && body[i + 1] == '$') {
                token += '$';
                ++i;
            } else if (c != '\r' && c != '\t') {
                token += c;
            }
        }
    }
    return true;
}

// An absolute path with "." and ".." resolved by its text, as os.path.normpath(os.path.abspath()).
std::string Normal(const std::string& path, const std::string& cwd)
{
    const std::string full = !path.empty() && path[0] == '/' ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= full.size()) {
        size_t end = full.find('/', begin);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

const std::string* FolderOf(const Rules& rules, const std::string& rel)
{
    for (const auto& prefix : rules.prefixes) {
        const std::string& p = prefix.first;
        if (rel.compare(0, p.size(), p) == 0 && (rel.size() == p.size() || rel[p.size()] == '/'))
            return &prefix.second;
    }
    return nullptr;
}

int Run(const std::vector<char*>& command, const std::vector<std::string>& env)
{
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("check_compile: fork");
        return 1;
    }
    if (pid == 0) {
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), eq == std::string::npos ? "" : e.c_str() + eq + 1, 1);
        }
        std::vector<char*> argv(command);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "check_compile: %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // argv: RULES, then the script's own command line (interpreter, its options, the script, ...).
    std::vector<char*> script;
    size_t name = 0;
    for (int i = 2; i < argc; ++i) {
        script.push_back(argv[i]);
        const size_t n = std::strlen(argv[i]);
        if (!name && n >= 16 && std::strcmp(argv[i] + n - 16, "check_compile.py") == 0)
            name = script.size();
    }
    size_t split = name;
    while (split < script.size() && std::strcmp(script[split], "--") != 0)
        ++split;
    if (argc < 3 || !name || split >= script.size() || split + 1 == script.size()) {
        std::fprintf(stderr, "check_compile: usage: check_compile RULES PYTHON check_compile.py --root REPO "
                             "--links GRAPH -- compiler args...\n");
        return 2;
    }
    std::string root;
    std::vector<std::string> env;
    for (size_t i = name; i + 1 < split; ++i) {
        if (std::strcmp(script[i], "--root") == 0)
            root = script[i + 1];
        else if (std::strcmp(script[i], "--env") == 0)
            env.push_back(script[i + 1]);
    }
    const std::vector<char*> command(script.begin() + static_cast<long>(split) + 1, script.end());
    const int rc = Run(command, env);
    if (rc != 0)
        return rc;

    const char* obj = OptionValue(command, "-o");
    const char* depfile = OptionValue(command, "-MF");
    std::string target;
    if (!obj || !depfile || access(depfile, F_OK) != 0 || !ObjectTarget(obj, &target))
        return 0;
    Rules rules;
    bool upward = !ReadRules(argv[1], &rules);  // no table: the script checks
    if (!upward) {
        const auto denied = rules.denied.find(target);
        if (denied == rules.denied.end() || denied->second.empty())
            return 0;
        std::vector<std::string> deps;
        char cwd[4096];
        if (!ReadDepfile(depfile, &deps) || !getcwd(cwd, sizeof cwd))
            return 0;
        const std::string base = Normal(root, cwd) + "/";
        for (const std::string& dep : deps) {
            const std::string path = Normal(dep, cwd);
            if (path.compare(0, base.size(), base) != 0)
                continue;
            const std::string* folder = FolderOf(rules, path.substr(base.size()));
            if (folder && denied->second.count(*folder)) {
                upward = true;
                break;
            }
        }
    }
    if (!upward)
        return 0;
    std::vector<char*> again(script.begin(), script.begin() + static_cast<long>(name));
    static char compiled[] = "--compiled";
    again.push_back(compiled);
    again.insert(again.end(), script.begin() + static_cast<long>(name), script.end());
    std::fflush(nullptr);
    again.push_back(nullptr);
    execv(again[0], again.data());
    std::fprintf(stderr, "check_compile: %s: %s\n", again[0], std::strerror(errno));
    return 1;
}
