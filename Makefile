# QuillWin: `make run` starts the program, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
DEB_BUILD ?= build-deb
FUZZ_BUILD ?= build-fuzz
# `make fuzz` runs every fuzz target this many seconds; `make test` runs
# them briefly.
FUZZ_SECONDS ?= 600
# `make fuzz-campaign` runs FUZZ_TARGET for FUZZ_INPUTS inputs in
# FUZZ_WORKERS processes at once.
FUZZ_TARGET ?= engine
FUZZ_INPUTS ?= 10000000
FUZZ_WORKERS ?= 4
# `make install` puts the program under PREFIX; DESTDIR stages it elsewhere.
PREFIX ?= /usr/local
DESTDIR ?=
# With no ARGS, `make run` opens the user's login shell on a pseudo-terminal.
ARGS ?= LOCAL://

.PHONY: deps build run test bench clean install deb screenshot package-check fuzz fuzz-build fuzz-campaign

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/quillwin $(ARGS)

$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQW_SANITIZE=ON -DQW_BUILD_TESTS=ON

test: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) fuzz FUZZ_SECONDS=10

# The libFuzzer targets, built with clang and both sanitizers.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQW_SANITIZE=ON \
		-DQW_FUZZ=ON -DQW_BUILD_TESTS=OFF

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	cmake -DQW_FUZZ_SECONDS=$(FUZZ_SECONDS) $(FUZZ_BUILD) >/dev/null
	cd $(FUZZ_BUILD) && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -L fuzz --output-on-failure -j $(JOBS)

fuzz-campaign: fuzz-build
	fuzz/campaign $(FUZZ_TARGET) $(FUZZ_INPUTS) --workers $(FUZZ_WORKERS) --build $(FUZZ_BUILD)

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF -DQW_BUILD_BENCH=ON

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, from its own release build installed under /usr.
$(DEB_BUILD)/build.ninja:
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr

deb: deps $(DEB_BUILD)/build.ninja
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

# The metainfo's screenshot, taken under Xvfb.
screenshot: deb
	cmake --build $(DEB_BUILD) --target qw_screenshot

# The package checked as a user gets it (slow: a release build, lintian,
# installing and removing): see README.
package-check: screenshot
	packaging/check-package.sh $(DEB_BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(DEB_BUILD) $(FUZZ_BUILD)
