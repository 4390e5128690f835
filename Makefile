# make       installs what is missing, builds both builds, fills dist/ and describes
#            every module
# make test  the same set-up and build, then every test of both builds and the
#            preview's browser tests
# make preview  the same set-up and build, then the default panel live in the browser
#            at http://127.0.0.1:8018/ (PANEL=FILE for another panel configuration)
.PHONY: all test setup build clean preview

all: build
	@tools/main-job.sh

test: build
	@tools/run-tests.sh

preview: build
	@tools/main-job.sh > /dev/null
	@b=$${BUILD_ROOT:-build}; d=$${DIST_ROOT:-dist}; \
	  "$$b"/native/bench/bench serve --dir "$$b"/native/gauges --gau "$$d"/gauges $(if $(PANEL),--panel $(PANEL))

setup:
	@tools/setup.sh

build: setup
	@tools/build.sh

clean:
	rm -rf build dist
