# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
BUILD := build
SANITIZE_BUILD := build/sanitize
FUZZ_BUILD := build/fuzz
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# How long `make fuzz` runs each target, in seconds.
FUZZ_SECONDS := 300
FUZZ_TARGETS := line_input viewers program frame key_decoder

.PHONY: all setup build sanitize fuzz-build fuzz run test bench clean web

all: build

# What a fresh machine lacks, from Debian's packages.
setup:
	@tools/setup

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)

sanitize:
	@cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DLETTER_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD)

# The fuzz targets, built with clang and libFuzzer when they are there.
fuzz-build:
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DLETTER_FUZZ=ON -DLETTER_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD)

# Each target for FUZZ_SECONDS from its seeds; what is found stays in the
# build folder, crashes as build/fuzz/crash-* files.
fuzz: fuzz-build
	@for target in $(FUZZ_TARGETS); do \
	  echo "== $$target for $(FUZZ_SECONDS)s"; \
	  mkdir -p $(FUZZ_BUILD)/found/$$target; \
	  $(FUZZ_BUILD)/fuzz/$${target}_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=1024 \
	    -max_len=65536 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/ \
	    $(FUZZ_BUILD)/found/$$target fuzz/corpus/$$target || exit 1; \
	done

# The letter on the sample disk: drive A is the folder the program starts in.
run: build
	@cd disk && ../$(BUILD)/letter

# Every test, once as built and once under the sanitizers; the web page for
# the browser test where emscripten is at hand, and a short run of every fuzz
# target where clang can build them. Looked up when the tests run, since the
# set-up may have just installed them.
test: build sanitize
	@if command -v em++ >/dev/null; then $(MAKE) --no-print-directory web; fi
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz-build; fi
	@ctest --test-dir $(BUILD) --output-on-failure -j4
	@ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j4
	@if command -v clang++ >/dev/null; then ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j4; fi

# The in-process figures, then whole runs against the limits in
# bench/README.md (needs libbenchmark-dev, hyperfine, GNU time and tmux).
bench: build
	@test -x $(BUILD)/bench/letter_bench || { echo "Google Benchmark (libbenchmark-dev) is not installed"; exit 1; }
	@$(BUILD)/bench/letter_bench
	@$(BUILD)/bench/frame_bytes tmux-256color
	@python3 bench/measure.py $(BUILD)

clean:
	rm -rf $(BUILD)

# The letter as one web page, build/web/letter.html: the same CMake
# description, configured with emscripten's toolchain (src/web/CMakeLists.txt).
# Debian's emscripten finds its JavaScript tools through NODE_PATH.
WEB := $(BUILD)/web
WEB_ENV := NODE_PATH=/usr/share/nodejs

web: setup
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build $(WEB)
