# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
# Each command first installs what it needs and no more (tools/setup).
BUILD := build
SANITIZE_BUILD := build/sanitize
RELEASE_BUILD := build/release
FUZZ_BUILD := build/fuzz
DEB_BUILD := build/deb
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Where `make install` puts the letter; DESTDIR stages it elsewhere, as
# packagers do.
PREFIX := /usr/local
DESTDIR :=
# How long `make fuzz` runs each target, in seconds.
FUZZ_SECONDS := 300
# Each fuzz/NAME_fuzzer.cpp is a target, as fuzz/CMakeLists.txt finds them.
FUZZ_TARGETS := $(patsubst fuzz/%_fuzzer.cpp,%,$(wildcard fuzz/*_fuzzer.cpp))

.PHONY: all build letter sanitize release fuzz-build fuzz run test bench clean web install uninstall deb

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

# Everything built as Release too (-O3), whose deeper inlining lets the
# compiler warn where the other builds do not; built, not run.
release: setup-test
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE_BUILD)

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

# Every test, once as built and once under the sanitizers (with a Release
# build beside them that is only compiled); the web page for the browser test
# where emscripten is at hand, and a short run of every fuzz target where
# clang can build them, as CI must. Looked up when the tests run, since the
# set-up may have just installed them.
test: build sanitize release
	@if command -v em++ >/dev/null; then $(MAKE) --no-print-directory web; fi
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz-build; \
	elif [ -n "$$CI" ]; then echo "make test: under CI the fuzz targets must run, and clang++ is missing" >&2; exit 1; fi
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
# $(DEB_BUILD)/letter_VERSION_ARCH.deb. Its programs are built with Debian's
# flags for packages (dpkg-buildflags), every hardening on. MAINTAINER goes
# into its control data and changelog: make deb MAINTAINER="Name <address>";
# without it, cmake/install.cmake's placeholder. It reaches CMake through the
# environment, so that no character of a name needs quoting here.
MAINTAINER :=
export MAINTAINER
deb: setup-deb web
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(DEB_BUILD) $(CMAKE_FLAGS) -DLETTER_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DLETTER_PAGE_TEMPLATE=$(CURDIR)/$(WEB)/letter.html \
	  -DLETTER_PACKAGE_BUILD=ON $${MAINTAINER:+"-DLETTER_PACKAGE_MAINTAINER=$$MAINTAINER"} \
	  $$([ -n "$$MAINTAINER" ] || echo -ULETTER_PACKAGE_MAINTAINER) >/dev/null
	@cmake --build $(DEB_BUILD) --target installable
	@cd $(DEB_BUILD) && { cpack -G DEB >cpack.log 2>&1 || { tail -n 20 cpack.log >&2; exit 1; }; } && grep -F generated cpack.log

# The in-process figures, then whole runs against the limits in
# bench/README.md (needs libbenchmark-dev, hyperfine, GNU time and tmux), and
# the page's rows in Chromium where the page and the browser test's packages
# are there.
bench: setup-bench
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DLETTER_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD) --target letter letter_bench frame_bytes reference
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
