// A firmware update from the call's bytes: InstallFromByteStream of a 4 MiB image through the CIM
// host and the CMPI layer, as a CIM server sends it (one UINT8 array element per byte), to the
// installation service of the first controller of the simulated card's default topology, which
// flashes it (no reset: the Target names the controller through its own class). Reports the
// image size and the peak resident memory (getrusage) before and after the timed calls; the host's
// own argument array (one text per byte) is part of that peak, the provider adds the image once,
// as bytes.
//
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "vxk/dtype/InternalController.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using benchsupport::ServerHost;

long installPeakResidentKb() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr std::size_t IMAGE_BYTES = 4u << 20;

void BM_InstallFromByteStream4MiB(benchmark::State& state) {
    ServerHost& s = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(0);
    std::string const service =
        "root/qvk:QVK_SoftwareInstallationService.CreationClassName=\"QVK_SoftwareInstallationService\","
        "Name=\"Software Installation Service\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
    std::string image = "Image:uint8[]=";
    image.reserve(image.size() + IMAGE_BYTES * 4);
    for (std::size_t i = 0; i < IMAGE_BYTES; ++i) {
        if (i != 0)
            image += '|';
        image += std::to_string(i & 0xFF);
    }
    std::vector<std::string> const args = {
        image, "InstallOptionsValues:string[]=0",
        "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sas + "\""};
    long const peakBefore = installPeakResidentKb();
    for (auto _ : state) {
        cimhost::Answer const a = s.host().invokeMethod(service, "InstallFromByteStream", args);
        if (a.rc != 0 || a.items.empty() || a.items.front() != "return = 0") {
            state.SkipWithError(("install failed: " + a.message + (a.items.empty() ? "" : " " + a.items.front())).c_str());
            return;
        }
    }
    state.counters["image_bytes"] = static_cast<double>(IMAGE_BYTES);
    state.counters["peak_rss_before_kB"] = static_cast<double>(peakBefore);
    state.counters["peak_rss_after_kB"] = static_cast<double>(installPeakResidentKb());
}
BENCHMARK(BM_InstallFromByteStream4MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
