// QR codes per second for a 100-byte text at module size 4: the whole QWbcEncode
// path (plug-in, font drawing, PNG, base64, element text) beside libzint writing
// the PNG of the same symbol itself to a file on tmpfs.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <zint.h>

#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench_check.h"
#include "ubc.h"

namespace {

const std::string text =
    "INV 2024-0815|Quenwick Ltd|DE89370400440532013000|EUR 1234.56|due 2024-09-15|ref 0815-4711-0042-ABCD";
struct TTally {
    double codes = 0, seconds = 0;
};
std::map<std::string, TTally> tallies;  // over all repetitions, for the ratio
std::string zintFile = "/dev/shm/qw_barcode_bench_" + std::to_string(getpid()) + ".png";

// CPU time of the process (user and system, so zint's file writes count): the
// machine is shared, wall-clock time would measure the neighbours.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class F>
void measure(benchmark::State& state, const char* key, F&& once) {
    double seconds = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        once();
        seconds += cpuSeconds() - t0;
    }
    state.counters["codes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    tallies[key].codes += double(state.iterations());
    tallies[key].seconds += seconds;
}

tbc_options moduleSize4() {
    tbc_options o{};
    tbc_add(o, 36);
    return o;
}

void BM_QWbcEncode(benchmark::State& state) {
    auto plugin = TBarcodePlugin::load(KVXBAR_PLUGIN);
    if (!plugin) return qwbench::fail(state, "no KVXBAR.D32");
    TBarcode maker(BARCODES_ZIP, "QRCD", plugin.get());
    tbc_options options = moduleSize4();
    measure(state, "qw", [&] {
        if (!maker.encode(text, options)) qwbench::fail(state, maker.error.c_str());
        benchmark::DoNotOptimize(maker.mime.data());
    });
    state.SetLabel(std::to_string(maker.width) + " x " + std::to_string(maker.height) + " px, element " +
                   std::to_string(maker.mime.size()) + " bytes");
}

// The same symbol (ECC M, quiet zones, four pixels a module) as zint's own PNG.
void BM_ZintPngFile(benchmark::State& state) {
    measure(state, "zint", [&] {
        std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> z(ZBarcode_Create(), ZBarcode_Delete);
        z->symbology = BARCODE_QRCODE;
        z->input_mode = UNICODE_MODE;
        z->option_1 = 2;
        z->scale = 2.0f;  // two pixels a module at scale 1
        z->output_options = BARCODE_QUIET_ZONES;
        snprintf(z->outfile, sizeof z->outfile, "%s", zintFile.c_str());
        if (ZBarcode_Encode_and_Print(z.get(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), 0) >= ZINT_ERROR)
            qwbench::fail(state, z->errtxt);
        if (state.iterations() == 0) state.SetLabel(std::to_string(z->bitmap_width) + " x " + std::to_string(z->bitmap_height) + " px");
    });
}

BENCHMARK(BM_QWbcEncode)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZintPngFile)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    printf("QR code of a %zu-byte text at module size 4\n", text.size());
    benchmark::RunSpecifiedBenchmarks();
    auto rate = [](const char* key) { return tallies[key].seconds > 0 ? tallies[key].codes / tallies[key].seconds : 0; };
    if (rate("zint") > 0)
        printf("%-44s %8.2fx  (%.0f vs %.0f codes/s of CPU time)\n", "QWbcEncode / zint PNG file",
               rate("qw") / rate("zint"), rate("qw"), rate("zint"));
    unlink(zintFile.c_str());
    benchmark::Shutdown();
    return qwbench::exitCode();
}
