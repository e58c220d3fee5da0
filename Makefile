# make run         builds and starts the program
# make test        builds and runs every test
# make screenshot  writes docs/screenshot.png, the window after a scan (offscreen)
# All install what is missing first (Debian, apt-get).

PRESET ?= dev
JOBS ?= $(shell nproc)

.PHONY: all run test build bootstrap sanitize bench fuzz fuzz-short screenshot clean

all: build

bootstrap:
	@scripts/bootstrap.sh core ui

build: bootstrap
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

run: build
	scripts/run.sh build/$(PRESET)

screenshot: build
	QT_QPA_PLATFORM=offscreen build/$(PRESET)/bin/make_screenshot docs/screenshot.png

sanitize:
	@scripts/bootstrap.sh core
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench:
	@scripts/bootstrap.sh core ui
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/bench.sh build/bench

# Each target until FUZZ_RUNS executions (default 10 million), at most FUZZ_SECONDS
# (default 1800) each, on all cores; fuzz-short gives each 30 seconds (CI).
fuzz:
	@scripts/bootstrap.sh core fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_RUNS=$(if $(FUZZ_RUNS),$(FUZZ_RUNS),10000000) scripts/fuzz.sh build/fuzz $(or $(FUZZ_SECONDS),1800)

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=30 FUZZ_RUNS=0

clean:
	rm -rf build
