// Replays saved fuzz inputs through both targets without the fuzzing engine, so the ordinary sanitised
// test build checks every seed and every kept find on each run. Each argument is a file or a folder of
// files; `host:` or `zrv:` before it names the target (`host:fuzz/corpus/host`). Files are replayed in
// name order. A crash or sanitizer report ends the process as it would under the engine; a leak is
// reported when the process ends; an input that runs longer than ZRV_REPLAY_TIMEOUT seconds (default 10)
// is reported as a hang and fails the run. Exit 0 when every input ran, 1 otherwise.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int zrv_fuzz_host_one_input(const std::uint8_t* data, std::size_t size);
extern "C" int zrv_fuzz_zrv_one_input(const std::uint8_t* data, std::size_t size);

namespace {

using TargetFunction = int (*)(const std::uint8_t*, std::size_t);

// The input being replayed, for the hang report (written from the signal handler, so a fixed buffer).
char current_input[4096];

void report_hang(int) {
  static const char prefix[] = "replay: input ran past its time limit (a hang): ";
  ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  ignored = write(STDERR_FILENO, current_input, std::strlen(current_input));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
  _exit(1);
}

bool replay_file(TargetFunction target, const std::filesystem::path& path, unsigned timeout) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::snprintf(current_input, sizeof current_input, "%s", path.c_str());
  alarm(timeout);
  target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  alarm(0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeout = 10;
  if (const char* text = std::getenv("ZRV_REPLAY_TIMEOUT")) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > 0 && value < 100000) timeout = static_cast<unsigned>(value);
  }
  signal(SIGALRM, report_hang);

  int replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    TargetFunction target = nullptr;
    if (argument.rfind("host:", 0) == 0) {
      target = zrv_fuzz_host_one_input;
    } else if (argument.rfind("zrv:", 0) == 0) {
      target = zrv_fuzz_zrv_one_input;
    } else {
      std::fprintf(stderr, "replay: %s does not name a target (host: or zrv:)\n", argv[i]);
      return 1;
    }
    const std::filesystem::path path = argument.substr(argument.find(':') + 1);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      if (files.empty()) {
        std::fprintf(stderr, "replay: %s holds no inputs\n", path.c_str());
        ok = false;
      }
      for (const auto& file : files) {
        ok = replay_file(target, file, timeout) && ok;
        ++replayed;
      }
    } else {
      ok = replay_file(target, path, timeout) && ok;
      ++replayed;
    }
  }
  std::printf("replay: %d inputs replayed\n", replayed);
  return ok ? 0 : 1;
}
