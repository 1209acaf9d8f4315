# Top-level entry points. Each target runs scripts/setup first.
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
RELEASE_DIR := build/release
RUN_DIR := build/run
FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: setup run test bench fuzz msgbox-png screenshots clean

setup:
	@scripts/setup

# Plain build, then the platform simulator (with its demo games) and the Parvolo program against it.
# SIM_PORTS=<first port> moves the simulator's 15 fixed ports; SIM_RATE=<bytes a second> slows
# its package service.
run: setup
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVOLO_TESTS=OFF >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS) --target Parvolo platform-sim Caskel Tarrow
	@scripts/run-parvolo $(RUN_DIR)

# Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), then every test through CTest.
test: setup
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARVOLO_SANITIZE=ON -DPARVOLO_SHARED_LIBS=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 300

# The libFuzzer targets (fuzz/, clang) in their own build, each run for FUZZ_SECONDS on a copy
# of its seed corpus; the inputs of crashes go to $(FUZZ_DIR)/crashes/<target>.
fuzz: setup
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DPARVOLO_FUZZ=ON -DPARVOLO_TESTS=OFF -DPARVOLO_SHARED_LIBS=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@fuzz/run_all $(FUZZ_DIR) $(FUZZ_SECONDS)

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
