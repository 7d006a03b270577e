# The two everyday commands: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test build deps clean bench fuzz install deb

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/bin/vellorin ]; then \
		$(BUILD_DIR)/bin/vellorin; \
	else \
		echo "The desktop program is not built yet. Convert a workbook with the CLI:"; \
		echo "  $(BUILD_DIR)/bin/vellorin-convert examples/Budget.xml --list"; \
		echo "  $(BUILD_DIR)/bin/vellorin-convert examples/Budget.xml --sheet 1"; \
	fi

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ctest --output-on-failure -j $(JOBS)

# Both programs, the launcher entry, the icon and the MIME types. Afterwards run
# update-desktop-database and update-mime-database on PREFIX/share when PREFIX is not a
# system prefix that does it on its own.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package vellorin_<version>_<arch>.deb in this folder, from the same build and
# install rules; lintian, when installed, must report no error on it.
deb: build
	@if grep -q '^VELLORIN_ENGINE_ONLY:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; then \
		echo "$(BUILD_DIR) is configured without the desktop program; use another BUILD_DIR"; \
		exit 1; \
	fi
	cd $(BUILD_DIR) && cpack -G DEB
	cp $(BUILD_DIR)/vellorin_*.deb .
	@if command -v lintian >/dev/null; then \
		lintian --fail-on error $$(ls -t vellorin_*.deb | head -n 1); \
	else \
		echo "lintian is not installed: the package is not checked"; \
	fi

bench: build
	bench/run-bench $(BUILD_DIR)
	bench/run-bench-xlsx $(BUILD_DIR)
	bench/run-bench-xls $(BUILD_DIR)
	bench/run-bench-xlsb $(BUILD_DIR)

fuzz: deps
	scripts/fuzz

clean:
	rm -rf $(BUILD_DIR)
