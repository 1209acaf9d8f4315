# Top-level entry points. Each target runs scripts/setup first.
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
RELEASE_DIR := build/release
RUN_DIR := build/run
FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: setup run test test-asan test-tsan bench fuzz msgbox-png screenshots clean \
  asan-build asan-tests tsan-build tsan-tests fuzz-build fuzz-runs

setup:
	@scripts/setup

# Plain build, then the platform simulator (with its demo games) and the Parvolo program against it.
# SIM_PORTS=<first port> moves the simulator's 15 fixed ports; SIM_RATE=<bytes a second> slows
# its package service.
run: setup
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVOLO_TESTS=OFF >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS) --target Parvolo platform-sim Caskel Tarrow
	@scripts/run-parvolo $(RUN_DIR)

# Every test under AddressSanitizer + UndefinedBehaviorSanitizer, then under ThreadSanitizer
# (test-tsan, rules in docs/threads.md). Each next build is made at idle priority beside the
# tests before it (scripts/beside), which leave much of the CPU unused while they wait on
# their programs. PRUNE=1 removes each build once its tests have run (CI, where the disk is
# short). FUZZ=1 (CI) also builds the fuzz targets beside the ThreadSanitizer tests and then
# runs each for FUZZ_SECONDS (see fuzz below).
test: setup
	@$(MAKE) --no-print-directory asan-build
	@scripts/beside $(TSAN_DIR).log $(MAKE) --no-print-directory tsan-build -- \
	  $(MAKE) --no-print-directory asan-tests
	@if [ "$(PRUNE)" = 1 ]; then rm -rf $(ASAN_DIR); fi
	@if [ "$(FUZZ)" = 1 ]; then \
	  scripts/beside $(FUZZ_DIR).log $(MAKE) --no-print-directory fuzz-build -- \
	    $(MAKE) --no-print-directory tsan-tests; \
	else $(MAKE) --no-print-directory tsan-tests; fi
	@if [ "$(PRUNE)" = 1 ]; then rm -rf $(TSAN_DIR); fi
	@if [ "$(FUZZ)" = 1 ]; then $(MAKE) --no-print-directory fuzz-runs; fi

test-asan: setup
	@$(MAKE) --no-print-directory asan-build
	@$(MAKE) --no-print-directory asan-tests

asan-build:
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARVOLO_SANITIZE=ON -DPARVOLO_SHARED_LIBS=ON >/dev/null
	@scripts/timed asan-build cmake --build $(ASAN_DIR) -j $(JOBS)

asan-tests:
	@cd $(ASAN_DIR) && $(CURDIR)/scripts/timed asan-tests ctest -j $(JOBS) --output-on-failure --timeout 300

# ThreadSanitizer: its own build folder, shared libraries and line tables only (small on disk).
# Any report fails its test (halt_on_error, exit code 66); tests/tsan.supp silences reports
# inside third-party libraries only, each with its reason. Address-space randomisation is
# off for the run (setarch -R): some kernels' randomised mappings clash with TSan's layout.
# Left out: the window tests (label gui, the browser's page-view test among them), which run
# GTK, GLib and WebKitGTK on a display; those libraries are not built with TSan, so their
# threads' hand-overs (GLib's lock-free main-loop wake-ups, WebKit's IPC threads) are
# invisible to it, so what it reports around them cannot be trusted.
# Also left out: ManyEntries.* (65,536 files packed and unpacked on one thread, four minutes
# under TSan, which has nothing to check there).
# Only the test programs that run (and what they need) are built, to save time and disk (the
# window tests' unbuilt programs leave placeholders, which are left out by name); any other
# placeholder means a test program the target list missed, and fails the run before it starts.
TSAN_OPTIONS_RUN := halt_on_error=1 exitcode=66 second_deadlock_stack=1 report_signal_unsafe=0 suppressions=$(CURDIR)/tests/tsan.supp
test-tsan: setup
	@$(MAKE) --no-print-directory tsan-build
	@$(MAKE) --no-print-directory tsan-tests

tsan-build:
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARVOLO_TSAN=ON -DPARVOLO_SHARED_LIBS=ON >/dev/null
	@targets=$$(ninja -C $(TSAN_DIR) -t targets all | sed -n 's/^\([A-Za-z0-9_-]*_test\): phony$$/\1/p' | \
	  grep -v -E '^cmake_|_gui_test$$' | sort -u); \
	scripts/timed tsan-build cmake --build $(TSAN_DIR) -j $(JOBS) --target $$targets

tsan-tests:
	@missed=$$(cd $(TSAN_DIR) && setarch $$(uname -m) -R ctest -N -LE gui -E '_gui_test_NOT_BUILT$$' | sed -n 's/^ *Test *#[0-9]*: \(.*_NOT_BUILT\)$$/\1/p'); \
	if [ -n "$$missed" ]; then echo "test-tsan: test programs not built: $$missed" >&2; exit 1; fi
	@cd $(TSAN_DIR) && TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" $(CURDIR)/scripts/timed tsan-tests setarch $$(uname -m) -R \
	  ctest -j $(JOBS) --output-on-failure --timeout 300 -LE gui -E '_gui_test_NOT_BUILT$$|^ManyEntries\.'

# The libFuzzer targets (fuzz/, clang) in their own build, each run for FUZZ_SECONDS on a copy
# of its seed corpus, JOBS of them at a time; the inputs of crashes go to $(FUZZ_DIR)/crashes/<target>.
fuzz: setup
	@$(MAKE) --no-print-directory fuzz-build
	@$(MAKE) --no-print-directory fuzz-runs

fuzz-build:
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DPARVOLO_FUZZ=ON -DPARVOLO_TESTS=OFF -DPARVOLO_SHARED_LIBS=ON >/dev/null
	@scripts/timed fuzz-build cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

fuzz-runs:
	@scripts/timed fuzz-runs fuzz/run_all $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

# Release build, then every benchmark.
bench: setup
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVOLO_BENCH=ON >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)
	@bench/run_all $(RELEASE_DIR)

# A PNG of the message box in each kind, in build/msgbox-png.
msgbox-png: setup
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target render-msgbox
	@$(RELEASE_DIR)/tools/render-msgbox/render-msgbox build/msgbox-png

# PNGs of the program's windows as they appear on screen, in build/screenshots/<area>: every
# target named screens-<area> is built and run under Xvfb with that folder as its argument.
screenshots: setup
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVOLO_TESTS=OFF >/dev/null
	@targets=$$(ninja -C $(RUN_DIR) -t targets all | sed -n 's/^\(screens-[A-Za-z0-9_-]*\): phony$$/\1/p' | sort -u); \
	cmake --build $(RUN_DIR) -j $(JOBS) --target $$targets || exit 1; \
	failed=0; \
	for target in $$targets; do \
	  program=$$(find $(RUN_DIR) -type f -perm -u+x -name $$target | head -n 1); \
	  mkdir -p build/screenshots/$${target#screens-}; \
	  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" $$program build/screenshots/$${target#screens-} || failed=1; \
	done; \
	exit $$failed

clean:
	rm -rf build
