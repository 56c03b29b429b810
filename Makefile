# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
BUILD := build
SANITIZE_BUILD := build/sanitize
FUZZ_BUILD := build/fuzz
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# How long `make fuzz` runs each target, in seconds.
FUZZ_SECONDS := 300
FUZZ_TARGETS := line_input viewers program frame key_decoder
CLANG := $(shell command -v clang++ 2>/dev/null)

.PHONY: all build sanitize fuzz-build fuzz run test clean

all: build

build:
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

# Every test, once as built and once under the sanitizers; then a short run
# of every fuzz target where clang can build them.
test: build sanitize $(if $(CLANG),fuzz-build)
	@ctest --test-dir $(BUILD) --output-on-failure -j4
	@ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j4
	$(if $(CLANG),@ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j4)

clean:
	rm -rf $(BUILD)
