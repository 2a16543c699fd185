# Quorvale: `make run` to play, `make test` for the whole suite (`make check` its quick part),
# `make bench` for the figures.
# Each target installs (Debian packages, only what is missing) what it needs and no more.
JOBS ?= $(shell nproc)
# cmake's builds run make inside make: keep its "Entering directory" lines out of the output.
MAKEFLAGS += --no-print-directory

.PHONY: run build test test-build check bench bench-window fuzz deps deps-build deps-web deps-test clean install \
        uninstall web web-serve web-bench fresh-check readme-controls

deps-build:
	@scripts/install-deps.sh build
deps-web:
	@scripts/install-deps.sh web
deps-test deps:
	@scripts/install-deps.sh test

build/release/quorvale: deps-build
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target quorvale

build: build/release/quorvale

# The README's controls table, rendered again from the table of bindings (input/bindings.cpp).
readme-controls: deps-build
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target quorvale-controls
	@scripts/update-readme-controls.sh build/release/quorvale-controls README.md

run: build/release/quorvale
	build/release/quorvale

# The test tree alone (what `make test` runs its tests in; `cd build/test && ctest -L quick` then
# runs the unit suites).
test-build: deps-test
	@cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON -DQUORVALE_WERROR=ON >/dev/null
	@cmake --build build/test -j $(JOBS)

test: test-build
	cd build/test && ctest --output-on-failure -j $(JOBS)

# The README's commands on a new minimal Debian 12 system, as root (scripts/fresh-machine.sh):
# FRESH_COMMIT (default HEAD) is what is checked, as committed; it reaches the script through the
# environment, as PREFIX does below.
FRESH_COMMIT ?= HEAD
export QUORVALE_FRESH_COMMIT := $(value FRESH_COMMIT)
fresh-check: deps-test
	JOBS=$(JOBS) scripts/fresh-machine.sh "$$QUORVALE_FRESH_COMMIT"

# The quick label only (unit suites and short runs of the binary): a minute or so.
check: test-build
	cd build/test && ctest -L quick --output-on-failure -j $(JOBS)

bench: deps-build
	@cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF -DQUORVALE_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	build/bench/bench/quorvale_bench
	build/bench/bench/quorvale_sound_bench
	build/bench/bench/quorvale_level_bench
	build/bench/bench/quorvale_edit_bench
	build/bench/bench/quorvale_object_edit_bench

# The browser build: build/web/{index.html,quorvale.js,quorvale.wasm}.
WEB_PORT ?= 8011
web: deps-web
	@JOBS=$(JOBS) scripts/build-web.sh build/web-build build/web build/web-src

web-serve: web
	@echo "Quorvale: open http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

# Frame times of the page in headless Chromium beside the native program, on the same scenes: both
# with the CPU renderer (no balls, 500), then both with GL (500, 2,000).
web-bench: deps-test web build/release/quorvale
	node bench/web_frames.mjs build/web build/release/quorvale 0 500 --renderer cpu
	node bench/web_frames.mjs build/web build/release/quorvale 500 2000 --renderer gl

# The real binary in a window under Xvfb, the left button held: frames per second as balls pile up.
bench-window: deps-test build/release/quorvale
	scripts/bench-window.sh 2000 build/release/quorvale

fuzz: deps-test
	scripts/fuzz.sh 300
	scripts/fuzz-maps.sh 300

# `make install` puts the program, its icon and its desktop entry under PREFIX and records what it
# created in PREFIX/share/quorvale/install-manifest; `make uninstall` removes exactly that. BIN
# installs another build. The two paths reach the script through the environment, as written:
# pasted into the recipe, the shell would read quotes, $ and ` in them.
PREFIX ?= /usr/local
BIN ?= build/release/quorvale
export QUORVALE_INSTALL_PREFIX := $(value PREFIX)
export QUORVALE_INSTALL_BIN := $(value BIN)

install: $(BIN)
	scripts/install.sh install "$$QUORVALE_INSTALL_PREFIX" "$$QUORVALE_INSTALL_BIN"

uninstall:
	scripts/install.sh uninstall "$$QUORVALE_INSTALL_PREFIX"

clean:
	rm -rf build
