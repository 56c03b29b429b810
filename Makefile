# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
# Each command first installs what it needs and no more (tools/setup).
BUILD := build
SANITIZE_BUILD := build/sanitize
FUZZ_BUILD := build/fuzz
DEB_BUILD := build/deb
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Where `make install` puts the letter; DESTDIR stages it elsewhere, as
# packagers do.
PREFIX := /usr/local
DESTDIR :=
# How long `make fuzz` runs each target, in seconds.
FUZZ_SECONDS := 300
FUZZ_TARGETS := line_input viewers program frame key_decoder terminal_codes fat_image

.PHONY: all build letter sanitize fuzz-build fuzz run test bench clean web install uninstall deb

# The letter alone, as `make && sudo make install` expects.
all: letter

# What a fresh machine lacks for one command, from Debian's packages:
# setup-run, setup-test, setup-web, setup-bench, setup-deb.
setup-%:
	@tools/setup $*

# The letter and what is installed with it, and no test: a first build leaves
# the tests out, so that reading the letter never needs their tools; a build
# that has them keeps them. The build's progress goes to standard error, so
# that a headless `make run` writes only the letter's last screen.
letter: setup-run
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DLETTER_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD) --target installable >&2

# Everything, the tests included.
build: setup-test
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DLETTER_TESTS=ON >/dev/null
	@cmake --build $(BUILD)

sanitize: setup-test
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

# The letter on the sample disk. Whatever its ending, make itself succeeds, so
# that no make error stands under the letter's last screen; the letter's own
# exit code is what $(BUILD)/letter returns.
run: letter
	@$(BUILD)/letter "$(CURDIR)/disk" || true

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

# The programs, their manual pages and the sample disk under PREFIX (staged
# under DESTDIR when it is given); the page letter-page writes from too, when
# make web has built it.
install: letter
	@DESTDIR='$(DESTDIR)' cmake --install $(BUILD)

# Removes what the last `make install` put in place, under the DESTDIR it was
# given.
uninstall:
	@test -f $(BUILD)/uninstall.cmake || { echo "make uninstall: nothing was installed from $(BUILD)" >&2; exit 1; }
	@DESTDIR='$(DESTDIR)' cmake -P $(BUILD)/uninstall.cmake

# The Debian package, from a build of its own for /usr:
# $(DEB_BUILD)/letter_VERSION_ARCH.deb.
deb: setup-deb web
	@cmake -S . -B $(DEB_BUILD) $(CMAKE_FLAGS) -DLETTER_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DLETTER_PAGE_TEMPLATE=$(CURDIR)/$(WEB)/letter.html >/dev/null
	@cmake --build $(DEB_BUILD) --target installable
	@cd $(DEB_BUILD) && { cpack -G DEB >cpack.log 2>&1 || { tail -n 20 cpack.log >&2; exit 1; }; } && grep -F generated cpack.log

# The in-process figures, then whole runs against the limits in
# bench/README.md (needs libbenchmark-dev, hyperfine, GNU time and tmux), and
# the page's rows in Chromium where the page and the browser test's packages
# are there.
bench: setup-bench
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DLETTER_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD) --target letter letter_bench frame_bytes
	@$(BUILD)/bench/letter_bench
	@$(BUILD)/bench/frame_bytes tmux-256color
	@python3 bench/measure.py $(BUILD)
	@if [ -f $(WEB)/letter.html ] && [ -d tests/web/node_modules/playwright-core ]; then \
	  node bench/page_bench.mjs $(BUILD); \
	else echo "bench: the page's rows need make web and npm ci in tests/web" >&2; fi

clean:
	rm -rf $(BUILD)

# The letter as one web page, build/web/letter.html: the same CMake
# description, configured with emscripten's toolchain (src/web/CMakeLists.txt).
# Debian's emscripten finds its JavaScript tools through NODE_PATH.
WEB := $(BUILD)/web
WEB_ENV := NODE_PATH=/usr/share/nodejs

web: setup-web
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build $(WEB)
