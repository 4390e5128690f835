# make          installs what the build lacks, builds what the release needs in both builds,
#               checks every module as the simulator reads it, fills dist/ and writes the
#               release zip
# make test     the set-up with what the tests need too, the same build with the test suites,
#               the benchmarks and the art program, then the sanitizer build and every test
#               of both builds, of the release and of the preview
# make preview  the same set-up and build, then the default panel live in the browser at
#               http://127.0.0.1:8018/ (PANEL=FILE for another panel configuration, PORT=N
#               for another port)
# make clean    removes the build and dist trees (BUILD_ROOT and DIST_ROOT, if set)
.PHONY: all test setup build clean preview

all: build
	@tools/main-job.sh

# In sequence, never in parallel: one set-up at a time holds apt's lock.
test:
	@tools/setup.sh --test
	@tools/build.sh --tests
	@tools/build.sh --sanitize
	@tools/run-tests.sh

preview: build
	@tools/main-job.sh > /dev/null
	@b=$${BUILD_ROOT:-build}; d=$${DIST_ROOT:-dist}; \
	  BENCH_OTHER_PORT="PORT=N (make preview PORT=8019)" "$$b"/native/bench/bench serve --dir "$$b"/native/gauges --gau "$$d"/gauges \
	    $(if $(PANEL),--panel "$(PANEL)") $(if $(PORT),--port "$(PORT)")

setup:
	@tools/setup.sh

build: setup
	@tools/build.sh

clean:
	rm -rf -- "$${BUILD_ROOT:-build}" "$${DIST_ROOT:-dist}"
