# The two set-up commands: `make run` and `make test`. Both first install what a fresh Debian 12
# machine lacks (only the missing packages, so a second run installs nothing), then build.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Build and run-time dependencies, all from Debian 12 (hunspell-en-us: a dictionary for the
# spell checker, which the package recommends; libseccomp-dev, libgdk-pixbuf2.0-bin and
# librsvg2-common: the image decoder's confinement, and its list of decoders made in the build;
# gettext: the tools that make and check the catalogues of the shell's texts; locales: the
# definitions from which the tests make the German and French locales of their own, without
# root; xfce4-panel and dunst: a desktop's panel with a status tray and a notification daemon,
# which the end-to-end tests run the shell with).
PACKAGES := build-essential dpkg-dev cmake pkg-config gettext locales \
	libicu-dev nlohmann-json3-dev libgtk-4-dev libwebkitgtk-6.0-dev libepoxy-dev \
	libgtest-dev libgmock-dev libbenchmark-dev \
	python3 xvfb xauth xdotool openbox x11-utils imagemagick dbus xdg-utils \
	desktop-file-utils appstream librsvg2-bin icnsutils file lintian \
	clang libclang-rt-14-dev \
	weston libweston-10-dev at-spi2-core gir1.2-atspi-2.0 python3-gi \
	hunspell-en-us libseccomp-dev libgdk-pixbuf2.0-bin librsvg2-common \
	xfce4-panel dunst

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build run test bench package clean register-scheme unregister-scheme \
	fuzz fuzz-build fuzz-replay

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The fuzz targets' corpora (where clang is installed), then every test through CTest, whose
# summary is the run's last, and the URL parser's conformance figures on the shared data.
test: build
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz-replay; \
	else echo "fuzz corpora: clang++ is not installed, not replayed"; fi
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@cd $(BUILD_DIR) && figures=$$(grep -h -E '^[^ ]+\.json: [0-9]+ passed' \
	  Testing/Temporary/LastTest.log | sort -u); \
	if [ -n "$$figures" ]; then echo "$$figures" | sed 's/^/url conformance: /'; \
	else echo "url conformance: no data next to the project (../shared/conformance/url), skipped"; fi

# libFuzzer targets (tests/fuzz), in a tree of their own built with clang and the sanitizers.
# fuzz-replay runs each target once over its seed corpus (part of make test); make fuzz runs
# each for FUZZ_SECONDS on a working corpus under $(FUZZ_DIR)/corpus, seeded from the tree,
# and stops at the first failure (the input is left in $(FUZZ_DIR)).
FUZZ_DIR ?= $(BUILD_DIR)/fuzz
FUZZ_SECONDS ?= 60

$(FUZZ_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DKELUNA_FUZZ=ON

fuzz-build: deps $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $$(cat $(FUZZ_DIR)/fuzz_targets.txt)

fuzz-replay: fuzz-build
	cd $(FUZZ_DIR) && ctest --output-on-failure -L fuzz

fuzz: fuzz-build
	@cd $(FUZZ_DIR) && for target in $$(cat fuzz_targets.txt); do \
	  mkdir -p corpus/$$target && echo "fuzzing $$target for $(FUZZ_SECONDS) s" && \
	  tests/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -print_final_stats=1 corpus/$$target $(CURDIR)/tests/fuzz/corpus/$$target \
	    > $$target.log 2>&1 || { tail -n 40 $$target.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' $$target.log | sed "s/^/$$target: /"; \
	done

# The shell on the offline demo portal (in a virtual X server, with a screenshot, where there
# is no display). Builds the demo shell and its GTK module only, not the tests.
run: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target keluna-demo
	python3 demo/run.py --shell $(BUILD_DIR)/keluna-demo --screenshot $(BUILD_DIR)/keluna-demo.png

# Lets the browser hand sign-in callbacks (com.solvanta.keluna://...) to the demo build, for the
# current user only; unregister-scheme undoes it.
APPLICATIONS_DIR := $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/applications
MIMEAPPS := $(or $(XDG_CONFIG_HOME),$(HOME)/.config)/mimeapps.list
DESKTOP_ENTRY := com.solvanta.keluna.desktop.desktop

register-scheme: build
	mkdir -p $(APPLICATIONS_DIR)
	sed 's|^Exec=keluna |Exec=$(abspath $(BUILD_DIR))/keluna-demo |' $(BUILD_DIR)/bundle/linux/$(DESKTOP_ENTRY) \
	  > $(APPLICATIONS_DIR)/$(DESKTOP_ENTRY)
	xdg-mime default $(DESKTOP_ENTRY) x-scheme-handler/com.solvanta.keluna
	@echo "com.solvanta.keluna links now open $(abspath $(BUILD_DIR))/keluna-demo; 'make unregister-scheme' undoes it"

unregister-scheme:
	rm -f $(APPLICATIONS_DIR)/$(DESKTOP_ENTRY)
	[ ! -f $(MIMEAPPS) ] || sed -i '/^x-scheme-handler\/com\.solvanta\.keluna=/d' $(MIMEAPPS)

bench: build
	$(BUILD_DIR)/bench/keluna_bench

# The start-up/memory probe (the shell against a bare web view), the deep-link probe and the
# bridge probe (a page's requests to the shell against a bare message handler), on a virtual
# desktop with a local page; RUNS=n sets how many runs (rounds) each makes. The start-up probe
# also prints the shell's start-up timeline.
.PHONY: bench-startup bench-deeplink bench-bridge
bench-startup: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target keluna-bench keluna-minimal-window
	python3 bench/startup/probe.py --build $(BUILD_DIR) --trace $(if $(RUNS),--runs $(RUNS))

bench-deeplink: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target keluna-bench keluna-link-forwarder
	python3 bench/deeplink/probe.py --build $(BUILD_DIR) $(if $(RUNS),--runs $(RUNS))

bench-bridge: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target keluna-bench keluna-bridge-floor
	python3 bench/bridge/probe.py --build $(BUILD_DIR) $(if $(RUNS),--rounds $(RUNS))

package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
