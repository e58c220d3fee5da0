# make run         builds and starts the program
# make test        builds and runs every test
# make screenshot  writes docs/screenshot.png, the window after a scan (offscreen), and
#                  docs/screenshot-cyrillic.png, a Russian edition's books during one
# All install what is missing first (Debian, apt-get).

PRESET ?= dev
JOBS ?= $(shell nproc)

.PHONY: all run test build bootstrap style sanitize bench fuzz fuzz-short screenshot windows test-windows screenshot-windows \
        dist bench-windows clean stress

all: build

bootstrap:
	@scripts/bootstrap.sh core ui

build: bootstrap
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The layout and the core's clang-tidy checks, as CI runs them.
style: build
	@scripts/bootstrap.sh style
	JOBS=$(JOBS) scripts/check_style.sh build/$(PRESET)

run: build
	scripts/run.sh build/$(PRESET)

screenshot: build
	QT_QPA_PLATFORM=offscreen build/$(PRESET)/bin/make_screenshot docs/screenshot.png
	QT_QPA_PLATFORM=offscreen build/$(PRESET)/bin/make_screenshot --russian docs/screenshot-cyrillic.png

sanitize:
	@scripts/bootstrap.sh core
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# CORES=N pins the whole run to N processors (all it may use by default).
bench:
	@scripts/bootstrap.sh core ui bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	CORES=$(CORES) scripts/bench.sh build/bench

# Many real qspatch runs at once on one folder, stopped and killed at random file steps:
# ROUNDS rounds (default 3000; make test runs about a minute of them).
stress: build
	QS_MANY_RUNS_ROUNDS=$(or $(ROUNDS),3000) build/$(PRESET)/bin/qs_reliability_tests \
	  --gtest_filter='ManyRuns.*'

# Each target until FUZZ_RUNS executions (default 10 million), at most FUZZ_SECONDS
# (default 1800) each, on all cores; fuzz-short gives each 30 seconds (CI).
fuzz:
	@scripts/bootstrap.sh core fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_RUNS=$(if $(FUZZ_RUNS),$(FUZZ_RUNS),10000000) scripts/fuzz.sh build/fuzz $(or $(FUZZ_SECONDS),1800)

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=30 FUZZ_RUNS=0

# Windows: qspatch.exe and the core tests cross-built with MinGW-w64, tested under Wine.
# The host build writes QSScripts.dat for the cross build and gives the Linux qspatch that
# qspatch.exe is compared with.
windows:
	@scripts/bootstrap.sh core windows
	cmake --preset windows-host
	cmake --build --preset windows-host -j $(JOBS) --target make_reference_file qspatch \
	  qs_windows_host_tests
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

test-windows: windows
	JOBS=$(JOBS) scripts/test_windows.sh build/windows build/windows-host

# docs/screenshot-windows.png: QSPatcher.exe under Wine on Xvfb after a scan of the samples.
screenshot-windows: windows
	scripts/screenshot_windows.sh build/windows docs/screenshot-windows.png

# The index benchmark of the Windows build under Wine: "bench index-windows ratio R".
bench-windows: windows
	scripts/bench_windows.sh build/windows

# dist/: the Windows zip and the Linux .deb and .tar.gz a player downloads, then their checks.
dist:
	@scripts/bootstrap.sh core ui windows dist
	cmake --preset windows-host
	cmake --build --preset windows-host -j $(JOBS) --target make_reference_file
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target QSPatcher qspatch qs_hold_desktop \
	  qs_dist_check
	cmake --preset dist
	cmake --build --preset dist -j $(JOBS)
	scripts/dist.sh build/windows build/dist

clean:
	rm -rf build dist
