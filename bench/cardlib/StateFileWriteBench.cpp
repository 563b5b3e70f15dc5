// The cost of one write of a card stand-in's state file (standin::writeStateFile, as the simulated
// card and the integrated-RAID library stand-in write theirs after a change): a text of the given
// size written under "<name>.new", flushed to the disk, renamed over the file before it and the
// directory flushed, in a temporary directory on the file system of $TMPDIR (else /tmp), as the
// data directory of a test or of the main job is. The sizes: 10 kB, the simulated card's file
// after a first request on its built-in controllers (9.3 kB), and 320 kB, the same card with its
// event log full (its newest 1,024 events). Time by the steady clock per write
// (UseRealTime: a wait for the disk costs no processor time); counters: the processor time per
// write (cpu_us). Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "standins/statefile/StateFile.h"

namespace {

// A directory of its own, made from $TMPDIR (else /tmp); "" when none could be made.
std::string makeDirectory() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/statewrite-XXXXXX";
    char const* made = ::mkdtemp(&pattern[0]);
    return made == nullptr ? std::string() : std::string(made);
}

// A state file's text of `kb` kB, in lines as the stand-ins write theirs.
std::string stateText(long kb) {
    std::string const line = "      {\"seqNum\": 4711, \"code\": 113, \"text\": \"State change on PD 10\"},\n";
    std::string text;
    while (text.size() + line.size() <= static_cast<std::size_t>(kb) * 1024)
        text += line;
    text.append(static_cast<std::size_t>(kb) * 1024 - text.size(), ' ');
    return text;
}

void stateFileWrite(benchmark::State& state) {
    std::string const dir = makeDirectory();
    if (dir.empty()) {
        state.SkipWithError("no directory for the state file");
        return;
    }
    std::string const path = dir + "/card-state.json";
    std::string const text = stateText(state.range(0));
    std::string error;
    std::clock_t const cpuBefore = std::clock();
    for (auto _ : state) {
        if (!standin::writeStateFile(path, text, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    double const cpuUs = static_cast<double>(std::clock() - cpuBefore) * 1e6 / CLOCKS_PER_SEC;
    state.counters["cpu_us"] = state.iterations() == 0 ? 0.0 : cpuUs / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
}

BENCHMARK(stateFileWrite)->Name("state_file_write")->Arg(10)->Arg(320)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
