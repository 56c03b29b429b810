# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
BUILD := build
SANITIZE_BUILD := build/sanitize
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build sanitize run test clean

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

# The letter on the sample disk: drive A is the folder the program starts in.
run: build
	@cd disk && ../$(BUILD)/letter

# Every test, once as built and once under the sanitizers.
test: build sanitize
	@ctest --test-dir $(BUILD) --output-on-failure -j4
	@ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j4

clean:
	rm -rf $(BUILD)
