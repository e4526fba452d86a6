# The two set-up commands: `make run` and `make test`. Both install what they need first.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# A compiler cache, where installed, shared by every checkout of the project on the machine:
# paths are taken relative to the checkout, so a fresh clone finds what another one compiled.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
CMAKE_LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
endif

# Line tables only (T7_LINE_TABLES) for a quicker build; the same for CI, so that CI and a
# checkout share what the compiler cache holds. CMAKE_FLAGS=-DT7_LINE_TABLES=OFF for full
# debug information.
T7_CMAKE_DEFAULTS := -DT7_LINE_TABLES=ON

.PHONY: all bootstrap configure build run test bench fuzz format format-check lint screenshot screenshots package package-check clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_LAUNCHER) $(T7_CMAKE_DEFAULTS) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what the window needs, not the tests.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target programs
	@scripts/run-demo $(BUILD_DIR)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: bootstrap
	@cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DT7_BUILD_BENCH=ON -DT7_BUILD_TESTS=OFF $(CMAKE_LAUNCHER) >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@scripts/run-bench $(BUILD_DIR)-bench

fuzz: bootstrap
	@JOBS=$(JOBS) scripts/run-fuzz

format: bootstrap
	@git ls-files "*.cpp" "*.h" | xargs clang-format-14 -i

format-check: bootstrap
	@scripts/check-format

lint: build
	@scripts/lint $(BUILD_DIR)

screenshot: build
	@scripts/screenshot $(BUILD_DIR) docs/screenshot.png

# The window on a light and on a dark desktop, at scale 1 and 2, on a 1280 x 1024 screen.
screenshots: build
	@for desktop in light dark; do for scale in 1 2; do \
		SCREEN=1280x1024 INSTALLED=3 scripts/screenshot $(BUILD_DIR) docs/window-$$desktop-x$$scale.png $$desktop $$scale || exit 1; \
	done; done

# The Debian package, built by dpkg-buildpackage in a copy of the sources in build-pkg/.
package: bootstrap
	@scripts/build-package build-pkg

# The package built and checked as CI does, with the demo installation of $(BUILD_DIR).
package-check: bootstrap
	@T7_DEMO_DATA=$(BUILD_DIR)/bin/DB scripts/check-package build-pkg

clean:
	@rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench build-pkg
