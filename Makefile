# The two commands of the README: `make demo` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR   ?= scratch/demo
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8000
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-test
NO_ALSA_BUILD ?= build-test-no-alsa
# The unit tests' programs, one a layer (the end-to-end ones drive the built program).
UNIT_TESTS = pc charset sound dos screen fieldedit app history terminal cli
space := $(subst ,, )
# Debian's emscripten runs its JavaScript tools with node and finds their
# modules where Debian's node looks; a node from elsewhere needs telling.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
# ON turns warnings into errors; make test builds everything that way.
WERROR     ?= OFF

.PHONY: all build demo test stress deps build-deps package package-deps package-check bench format clean fuzz fuzz-build fuzz-long web web-deps web-demo web-serve web-test-deps web-bench windows windows-deps windows-test test-without-alsa windows-bench start-order

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHOFEDIT_WERROR=$(WERROR) -DHOFEDIT_STATIC_CXX_RUNTIME=ON
	cmake --build $(BUILD) -j $(JOBS)

# Runs the editor on a fresh copy of the bundled sample hall of fame.
demo: build-deps build
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	cp samples/HALLFAME $(DEMO_DIR)/HALLFAME
	cd $(DEMO_DIR) && "$(CURDIR)/$(BUILD)/hofedit"

deps:
	scripts/install-deps.sh test

build-deps:
	scripts/install-deps.sh build

# BUILDING.md's list of dependencies against install-deps, the sanitizer build
# and its tests, the fuzz targets, the browser build's page tests, and the
# package (built from the Release build and checked with dpkg-deb and lintian).
test: WERROR = ON
test: deps fuzz web web-test-deps windows-test test-without-alsa
	scripts/check-readme-deps.sh
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHOFEDIT_TESTS=ON -DHOFEDIT_SANITIZE=ON \
	    -DHOFEDIT_WERROR=ON -DHOFEDIT_WEB_BUILD=$(CURDIR)/$(WEB_BUILD) \
	    -DHOFEDIT_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS_TEST_BUILD)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) package-check WERROR=ON

# The terminal build as it is made where ALSA is missing (the bell only):
# configured and built once, its unit tests run through ctest, which starts each
# with the signals at their defaults (a make run in the background ignores SIGINT
# and SIGQUIT, and the signal tests need them).
test-without-alsa: deps
	cmake -S . -B $(NO_ALSA_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHOFEDIT_TESTS=ON -DHOFEDIT_ALSA=OFF \
	    -DHOFEDIT_WERROR=ON
	cmake --build $(NO_ALSA_BUILD) -j $(JOBS) --target hofedit $(UNIT_TESTS:%=%_tests)
	ctest --test-dir $(NO_ALSA_BUILD) --output-on-failure -j $(JOBS) -L '^($(subst $(space),|,$(UNIT_TESTS)))$$'


# The Debian package hofedit_VERSION_amd64.deb, in $(BUILD).
# Debian's hardening flags (dpkg-buildflags, every feature on) go into it.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: package-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHOFEDIT_WERROR=$(WERROR) -DHOFEDIT_STATIC_CXX_RUNTIME=ON \
	    -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(BUILD) -j $(JOBS) --target hofedit debian_docs
	cd $(BUILD) && cpack
	$(MAKE) --no-print-directory windows
	cmake -S . -B $(WINDOWS_BUILD) -DHOFEDIT_ZIP_DIR=$(CURDIR)/$(BUILD)
	cmake --build $(WINDOWS_BUILD) --target windows_zip

package-deps:
	scripts/install-deps.sh package
	scripts/install-deps.sh windows

package-check: package
	scripts/check-package.sh $(BUILD)

# The libFuzzer targets (clang, in a build folder of their own), each run for
# a short fixed number of inputs.
fuzz: deps fuzz-build
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)

fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DHOFEDIT_FUZZ=ON -DHOFEDIT_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Each target in turn for FUZZ_SECONDS, its corpus kept between runs.
fuzz-long: deps fuzz-build
	for target in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	    name=$$(basename $$target); mkdir -p $(FUZZ_BUILD)/long/$$name; \
	    $$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(FUZZ_BUILD)/long/$$name- \
	        $(FUZZ_BUILD)/long/$$name fuzz/corpus/$$name || exit 1; \
	done

# Frame sizes, work per key and start-up time of the package's build (its
# flags, the C++ runtime linked in), beside the same program on Debian's
# shared runtime; then the browser build's size and its time from page load
# to the first frame. Also whether the list of the functions a start runs
# still holds them all.
BENCH_CONFIGURE = cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHOFEDIT_BENCH=ON -DHOFEDIT_STATIC_CXX_RUNTIME=ON \
	    -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
bench: deps
	$(BENCH_CONFIGURE)
	cmake --build build-bench -j $(JOBS) --target hofedit_bench
	build-bench/hofedit_bench
	scripts/start-order.sh --compare build-bench/hofedit
	$(MAKE) --no-print-directory web-bench
	$(MAKE) --no-print-directory windows-bench

# Races of some hundreds of runs each against the Release program: signals,
# SIGKILL and a link swapped in, at chosen system calls (bench/stress).
stress: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHOFEDIT_BENCH=ON -DHOFEDIT_STATIC_CXX_RUNTIME=ON
	cmake --build build-bench -j $(JOBS) --target hofedit_stress
	build-bench/hofedit_stress

# hofedit.exe, the Windows console program, cross-compiled with mingw-w64.
windows: windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DHOFEDIT_WERROR=$(WERROR)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target hofedit

windows-deps:
	scripts/install-deps.sh windows

# The Windows program's unit tests, cross-compiled with GoogleTest and run
# under Wine; the build's hofedit.exe is the one the end-to-end tests drive.
windows-test: deps
	cmake -S . -B $(WINDOWS_TEST_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Debug -DHOFEDIT_TESTS=ON -DHOFEDIT_WERROR=ON
	cmake --build $(WINDOWS_TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_TEST_BUILD) --output-on-failure

# The browser version: the page, its scripts and its WebAssembly module in
# WEB_BUILD/page (what is served, and nothing else of the build), and the
# whole page in one file, WEB_BUILD/hofedit-standalone.html.
web: web-deps
	$(EMSCRIPTEN_ENV) emcmake cmake -S platform/web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-deps:
	scripts/install-deps.sh web

# Serves the browser version on this machine only: the page's folder, not the
# build folder around it (which holds the build machine's paths).
web-demo: web
	@$(MAKE) --no-print-directory web-serve

web-serve:
	@echo "hofedit in the browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/page

# The page tests' driver, as pinned in tests/web/package-lock.json.
web-test-deps: deps
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error

# hofedit.exe's size and its start to first frame under Wine, against a
# minimal Windows console program of ours under Wine and the Linux build.
windows-bench: windows
	$(BENCH_CONFIGURE)
	cmake --build build-bench -j $(JOBS) --target hofedit
	bench/wine-startup.sh $(WINDOWS_BUILD)/hofedit.exe build-bench/hofedit build-bench/wine

# The list of the functions a start runs (cmake/start-order.txt), written again
# from the built program under callgrind; the release link places them together.
start-order: deps build
	scripts/start-order.sh $(BUILD)/hofedit

web-bench: web web-test-deps
	node tests/web/bench.mjs $(WEB_BUILD)

format:
	cmake -P cmake/Format.cmake

# Every build folder, whatever its name, and the demo's scratch copy.
clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) build-* scratch
