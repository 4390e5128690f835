# make       installs what is missing, builds both builds, fills dist/ and describes
#            every module
# make test  the same set-up and build, then every test of both builds
.PHONY: all test setup build clean

all: build
	@tools/main-job.sh

test: build
	@tools/run-tests.sh

setup:
	@tools/setup.sh

build: setup
	@tools/build.sh

clean:
	rm -rf build dist
