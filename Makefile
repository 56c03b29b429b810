# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
BUILD := build
SANITIZE_BUILD := build/sanitize
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build sanitize run test bench clean

all: build

build:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)

sanitize:
	@cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DLETTER_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD)

# The letter on the sample disk: drive A is the folder the program starts in.
run: build
	@cd disk && ../$(BUILD)/letter

# Every test, once as built and once under the sanitizers.
test: build sanitize
	@ctest --test-dir $(BUILD) --output-on-failure -j4
	@ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j4

# The in-process figures, then whole runs against the limits in
# bench/README.md (needs libbenchmark-dev, hyperfine, GNU time and tmux).
bench: build
	@test -x $(BUILD)/bench/letter_bench || { echo "Google Benchmark (libbenchmark-dev) is not installed"; exit 1; }
	@$(BUILD)/bench/letter_bench
	@$(BUILD)/bench/frame_bytes tmux-256color
	@python3 bench/measure.py $(BUILD)

clean:
	rm -rf $(BUILD)
