# make run   builds Bitloom and starts it from the project root, where images/ and
#            Bitloom.style are found.
# make test  builds everything and runs the whole test suite, then builds it again with
#            the address and undefined-behaviour sanitizers (build-asan) and runs it there.
# make fuzz  runs the road fuzzer for about two minutes (tests/fuzz/run.sh, build-fuzz).
# make bench builds the benchmarks and runs them.
BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 120

# Any sanitizer report ends the test program with a failure. The only leaks let through
# are those tests/lsan.supp names; its library entries need whole stacks.
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SANITIZE_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS="suppressions='$(CURDIR)/tests/lsan.supp'"

.PHONY: all deps test-deps build run test test-sanitize fuzz bench clean

all: build

# make run needs only what builds and runs Bitloom; the test, fuzz and bench tools are
# installed by their own targets, each only when something is missing.
deps:
	@sh scripts/install-deps.sh build

test-deps:
	@sh scripts/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/bitloom

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize

test-sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBITLOOM_BENCHMARKS=OFF \
		"-DCMAKE_CXX_FLAGS=$(SANITIZE)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE)" \
		"-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZE)" -DBITLOOM_STATIC_CONVERT=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

fuzz:
	@sh scripts/install-deps.sh fuzz
	sh tests/fuzz/run.sh $(FUZZ_SECONDS)

bench:
	@sh scripts/install-deps.sh bench
	$(MAKE) build
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
