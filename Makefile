# make run: build and start ZORVAD on the built-in simulator. make test: build and run every test.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := -G Ninja
ARGS       ?=
# WERROR=ON makes every compiler warning an error (CI builds with it); CMAKE_ARGS adds CMake options.
WERROR     ?= OFF
CMAKE_ARGS ?=
CONFIGURE   = $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAD_WERROR=$(WERROR) $(CMAKE_ARGS)
# Everything, or only the programs (no tests, no benchmarks: neither GoogleTest nor Google Benchmark).
# Everything has the MQTT gateway, whose tests need it; the programs alone have it where libmosquitto is.
FULL        = $(CONFIGURE) -DZORVAD_TESTS=ON -DZORVAD_BENCH=ON -DZORVAD_MQTT=ON
PROGRAMS    = $(CONFIGURE) -DZORVAD_TESTS=OFF -DZORVAD_BENCH=OFF

.PHONY: all deps deps-windows run test bench clang sanitize fuzz install package clean windows windows-test \
        windows-package format-check

# The build directory is configured again whenever the options differ from its last configuration.
configure = mkdir -p $(BUILD); \
	if [ ! -f $(BUILD)/build.ninja ] || ! echo '$(1)' | cmp -s - $(BUILD)/options; then \
	  cmake -S . -B $(BUILD) $(1) && echo '$(1)' > $(BUILD)/options; \
	fi

all: | deps
	@$(call configure,$(FULL))
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@./tools/install-deps.sh test

# Only what the program needs, in a build directory of the programs alone unless it already has
# everything.
run:
	@./tools/install-deps.sh run
	@if [ -f $(BUILD)/build.ninja ] && echo '$(FULL)' | cmp -s - $(BUILD)/options; then :; else $(call configure,$(PROGRAMS)); fi
	cmake --build $(BUILD) -j $(JOBS) --target zorvad
	$(BUILD)/zorvad --sim $(ARGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	@./tools/install-deps.sh bench
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
	python3 bench/idle_menu.py --zorvad $(BUILD)/zorvad
	python3 bench/idle_commands.py --zorvad $(BUILD)/zorvad --sim $(BUILD)/zorvad-sim
	python3 bench/cli_line.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim
	python3 bench/poll_run.py --zorvad $(BUILD)/zorvad --sim $(BUILD)/zorvad-sim
	python3 bench/line_flood.py --cli $(BUILD)/zorvad-cli --seconds 10
	python3 bench/mqtt_gateway.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim
	python3 bench/mqtt_scale.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim --svg docs/fleet-scale.svg
	python3 bench/monitor_line.py --cli $(BUILD)/zorvad-cli --seconds 20
	python3 bench/capture_read.py --cli $(BUILD)/zorvad-cli
	python3 bench/peer.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim
	python3 bench/scale.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim --svg docs/benchmarks-scale.svg

# The programs, their manual pages and the docs under $(DESTDIR)$(PREFIX).
PREFIX     ?= /usr/local
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same, in $(BUILD).
package: all
	cd $(BUILD) && cpack -G DEB

# Everything built with Clang, warnings as errors, and the unit tests run: CI's second compiler.
clang: | deps
	CXX=clang++ cmake -S . -B build-clang $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAD_WERROR=ON
	cmake --build build-clang -j $(JOBS)
	cd build-clang && ctest --output-on-failure -j $(JOBS) -R '^unit_'

# The whole suite under the address and undefined-behaviour sanitizers.
sanitize: | deps
	cmake -S . -B build-sanitize $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DZORVAD_MQTT=ON -DZORVAD_SANITIZE=ON -DZORVAD_BENCH=OFF -DZORVAD_WERROR=$(WERROR)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# A short run of every fuzz target (Clang's libFuzzer). FUZZ_SECONDS sets each run's length; the
# simulator's frame reader, with the widest input, runs FUZZ_READER_SECONDS, about where its
# coverage levels off. Any report (a crash, an address or undefined-behaviour fault) fails the run.
FUZZ_SECONDS ?= 20
FUZZ_READER_SECONDS ?= 120
fuzz: | deps
	CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAD_FUZZ=ON -DZORVAD_TESTS=OFF -DZORVAD_BENCH=OFF -DZORVAD_WERROR=$(WERROR)
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  name=$$(basename $$f); mkdir -p build-fuzz/corpus-$$name; \
	  seconds=$(FUZZ_SECONDS); [ $$name = fuzz_sim_frame_reader ] && seconds=$(FUZZ_READER_SECONDS); \
	  echo "fuzzing $$name for $$seconds s"; \
	  if ! $$f -max_total_time=$$seconds -close_fd_mask=3 -print_final_stats=1 build-fuzz/corpus-$$name fuzz/seeds/$${name#fuzz_} > build-fuzz/$$name.log 2>&1; then \
	    tail -n 40 build-fuzz/$$name.log; echo "$$name found a fault"; exit 1; \
	  fi; \
	  grep -E 'stat::number_of_executed_units|stat::new_units_added' build-fuzz/$$name.log; \
	done

# Every C++ file as clang-format writes it (CI runs it); `clang-format -i FILE` mends one.
format-check: | deps
	./tools/check-format.sh

clean:
	rm -rf $(BUILD) build-clang build-sanitize build-fuzz $(WINDOWS_BUILD)

# Windows: the three programs cross-built with MinGW-w64 into build-windows/, statically linked,
# warnings as errors, with their tests; windows-test runs the tests under Wine, windows-package
# makes the setup and the zip (signed with SIGN_PFX=cert.pfx SIGN_PASSWORD_FILE=file).
WINDOWS_BUILD ?= build-windows
windows: | deps-windows
	cmake -S . -B $(WINDOWS_BUILD) $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DZORVAD_WERROR=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

deps-windows:
	@./tools/install-deps.sh windows

windows-package: windows
	WINDOWS_BUILD=$(WINDOWS_BUILD) SIGN_PFX="$(SIGN_PFX)" SIGN_PASSWORD_FILE="$(SIGN_PASSWORD_FILE)" \
	  ./tools/windows-package.sh

# The end-to-end part needs the Linux simulator and client for the far end and the comparison: a
# build of the programs alone will do, unless $(BUILD) has everything already.
windows-test: windows
	@./tools/install-deps.sh run
	@if [ -f $(BUILD)/build.ninja ] && echo '$(FULL)' | cmp -s - $(BUILD)/options; then :; else $(call configure,$(PROGRAMS)); fi
	cmake --build $(BUILD) -j $(JOBS) --target zorvad-sim zorvad-cli
	WINDOWS_BUILD=$(WINDOWS_BUILD) BUILD=$(BUILD) JOBS=$(JOBS) ./tools/windows-test.sh
