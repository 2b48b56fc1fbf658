# Everything a fresh Debian 12 machine needs: `make demo` and `make test`.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
BENCHDIR  ?= build-bench
FUZZDIR   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
STRESS_SECONDS ?= 180
# The launcher is looked for by the shell of each recipe, after `deps` has installed ccache:
# looked for when make reads this file, a first `make demo` would build without it and the
# next `make test` would rebuild the whole tree with it.
LAUNCHER  := $$(command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CMAKE_GEN := -G Ninja $(LAUNCHER)

.PHONY: deps build test test-main test-asan demo bench fuzz stress container-test clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQW_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE nosan

test: test-main test-asan

demo: build
	@tools/demo.sh $(BUILD)

bench: deps
	@cmake -S . -B $(BENCHDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQW_BENCH=ON -DQW_TESTS=OFF >/dev/null
	@cmake --build $(BENCHDIR) -j $(JOBS)
	@tools/bench.sh $(BENCHDIR)

fuzz: deps
	@cmake -S . -B $(FUZZDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZDIR) -j $(JOBS)
	@tools/fuzz.sh $(FUZZDIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Viewers and writers killed and restarted on one ring for minutes (not in CI).
stress: build
	@$(BUILD)/tests/viewer/ring_stress $(STRESS_SECONDS)

# The container image built (mmdebstrap + podman build, no network for the build) and run as 4
# containers of an Indexed Job on one folder, joined and compared with one run (not in make test).
container-test: build
	@scripts/install-deps --container
	@container/test-shards $(BUILD) 4

clean:
	rm -rf $(BUILD) $(ASAN) $(BENCHDIR) $(FUZZDIR)
