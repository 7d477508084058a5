# The two commands a newcomer needs: `make run` and `make test`; `make check` is the quick loop.
# `make run` installs and builds only what running needs (the programs and their data files); the
# test, benchmark and fuzzing tools come with `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

WEB_BUILD ?= $(BUILD)/emscripten
WEB_DIR ?= $(BUILD)/web
# Debian's Emscripten runs its optimiser under node, which looks for its modules here.
export NODE_PATH ?= /usr/share/nodejs

.PHONY: all setup setup-run build run test check bench sanitize clean web web-setup install deb

all: build

setup:
	@scripts/setup

setup-run:
	@scripts/setup run

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

# A build configured by `make run` before the test tools were installed is configured again.
build: setup $(BUILD)/CMakeCache.txt
	if [ -e $(BUILD)/parts-left-out ]; then cmake -S . -B $(BUILD); fi
	cmake --build $(BUILD) -j $(JOBS)

run: setup-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target korvadin korvadin-play
	cd $(BUILD)/data && ../korvadin

test: build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

# Installing: the programs, the data files, the manual pages, the desktop entry and its icon, the
# shell completion; `make install PREFIX=~/.local` needs no root. `make deb` packs the same files
# into build/korvadin_VERSION_ARCH.deb. Neither builds the tests.
PREFIX ?= /usr/local
INSTALLED_TARGETS = korvadin korvadin-play korvadin_data korvadin_manuals korvadin_icon

install: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(BUILD) && cpack -G DEB

# Every test but those labelled slow (the *_run_test.cpp files: they start programs or play whole
# shows): seconds, not minutes.
check: build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS) -LE slow

# The page in $(WEB_DIR): the native build's generators make the pictures and data files, then
# Emscripten compiles the machine, the show and the browser front end.
web-setup:
	@scripts/setup web

web: web-setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target korvadin_pictures korvadin_data
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DKORVADIN_NATIVE_BUILD=$(abspath $(BUILD)) -DKORVADIN_WEB_DIR=$(abspath $(WEB_DIR)) $(CMAKE_ARGS)
	cmake --build $(WEB_BUILD) -j $(JOBS)

bench: build
	$(BUILD)/bench/korvadin_bench --benchmark_min_time=0.2

sanitize: setup
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVADIN_SANITIZE=ON -DKORVADIN_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize
