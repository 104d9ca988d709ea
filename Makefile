# make run: build and start ZORVAD on the built-in simulator. make test: build and run every test.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := -G Ninja
ARGS       ?=
# WERROR=ON makes every compiler warning an error (CI builds with it); CMAKE_ARGS adds CMake options.
WERROR     ?= OFF
CMAKE_ARGS ?=
# The MQTT gateway (libmosquitto) is built where the library is; the test builds insist on it.
MQTT       ?= AUTO
CONFIGURE   = $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAD_WERROR=$(WERROR) -DZORVAD_MQTT=$(MQTT) $(CMAKE_ARGS)

.PHONY: all deps run test bench clang sanitize fuzz install package clean FORCE

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# What the builds need; the test builds also what their tests need (DEPS=test: the MQTT broker and
# library, openssl), so that make run stays quick on a fresh machine.
DEPS       ?=
deps:
	@./tools/install-deps.sh $(DEPS)

test sanitize clang bench: DEPS = test
test sanitize bench: MQTT = ON

# The build directory is configured again whenever the options differ from its last configuration.
$(BUILD)/options: FORCE | deps
	@mkdir -p $(BUILD); echo '$(CONFIGURE)' | cmp -s - $@ || echo '$(CONFIGURE)' > $@

$(BUILD)/build.ninja: $(BUILD)/options | deps
	cmake -S . -B $(BUILD) $(CONFIGURE)
	@touch $@

run: all
	$(BUILD)/zorvad --sim $(ARGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
	python3 bench/idle_menu.py --zorvad $(BUILD)/zorvad
	python3 bench/idle_commands.py --zorvad $(BUILD)/zorvad --sim $(BUILD)/zorvad-sim
	python3 bench/cli_line.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim
	python3 bench/poll_run.py --zorvad $(BUILD)/zorvad --sim $(BUILD)/zorvad-sim
	python3 bench/mqtt_gateway.py --cli $(BUILD)/zorvad-cli --sim $(BUILD)/zorvad-sim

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

clean:
	rm -rf $(BUILD) build-clang build-sanitize build-fuzz
