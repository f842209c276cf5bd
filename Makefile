# make run   builds the window alone and starts it from the project root, where images/
#            and Bitloom.style are found.
# make test  builds everything and runs the whole test suite, then builds it again with
#            the address and undefined-behaviour sanitizers (build-asan) and runs it there,
#            and once more on Qt 6 (build-qt6), whose programs must give the same bytes.
# make test-qt6  only the Qt 6 build and its comparison with the Qt 5 one.
# make deb   builds the programs alone in build-deb (prefix /usr) and makes the Debian
#            packages bitloom-convert and bitloom there with cpack.
# make fuzz  runs the road fuzzer for about two minutes (tests/fuzz/run.sh, build-fuzz).
# make bench builds the benchmarks and runs them.
BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
QT6_BUILD ?= build-qt6
DEB_BUILD ?= build-deb
FUZZ_SECONDS ?= 120

# Any sanitizer report ends the test program with a failure. The only leaks let through
# are those tests/lsan.supp names; its library entries need whole stacks.
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SANITIZE_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS="suppressions='$(CURDIR)/tests/lsan.supp'"

.PHONY: all deps test-deps configure build run test test-sanitize test-qt6 deb fuzz bench clean

all: build

# make run needs only what builds and runs Bitloom; the test, fuzz and bench tools are
# installed by their own targets, each only when something is missing.
deps:
	@sh scripts/install-deps.sh build

test-deps:
	@sh scripts/install-deps.sh test

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the window and what it links: the tests and benchmarks are built by make test and
# make bench.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target bitloom
	$(BUILD)/bin/bitloom

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize
	$(MAKE) test-qt6

test-sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBITLOOM_BENCHMARKS=OFF \
		"-DCMAKE_CXX_FLAGS=$(SANITIZE)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE)" \
		"-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZE)" -DBITLOOM_STATIC_CONVERT=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The sanitizers run on the Qt 5 build only: the code under them is the same, and a second
# sanitizer tree would double the longest step.
test-qt6: test-deps build
	@sh scripts/install-deps.sh qt6
	cmake -S . -B $(QT6_BUILD) -DCMAKE_BUILD_TYPE=Release -DBITLOOM_BENCHMARKS=OFF -DBITLOOM_QT=6
	cmake --build $(QT6_BUILD) -j $(JOBS)
	cd $(QT6_BUILD) && ctest --output-on-failure -j $(JOBS)
	sh tests/qtbuilds/compare.sh . $(BUILD) $(QT6_BUILD)

deb:
	@sh scripts/install-deps.sh deb
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
		-DBITLOOM_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

fuzz:
	@sh scripts/install-deps.sh fuzz
	sh tests/fuzz/run.sh $(FUZZ_SECONDS)

bench:
	@sh scripts/install-deps.sh bench
	$(MAKE) build
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(QT6_BUILD) $(DEB_BUILD) build-fuzz
