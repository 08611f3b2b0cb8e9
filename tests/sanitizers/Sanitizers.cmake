# Per-test settings for the AddressSanitizer suite (scripts/test-sanitized
# sets ASAN_OPTIONS with detect_leaks=1 and the suppressions of lsan.supp).
# Empty in every other build.
set(SANITIZER_GUI_ENVIRONMENT "")
set(SANITIZER_PROPERTIES_program_sweep "")
set(SANITIZER_PROPERTIES_program_slurm "")
set(SANITIZER_PROPERTIES_program_plot "")
if(TISSUE_SANITIZE MATCHES "address")
  # Mesa unloads its driver when the display closes, before the leak check:
  # the driver's live data then looks leaked, with stacks that name no
  # library. Preloaded, the driver stays, and its data stays reachable.
  find_file(MESA_SOFTWARE_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri
            NO_DEFAULT_PATH)
  if(MESA_SOFTWARE_DRIVER)
    # ASan wants to be the first library loaded; with a preload it is not,
    # which is harmless: the program's pre-initialisation still starts ASan
    # before any library's constructor runs.
    set(SANITIZER_GUI_ENVIRONMENT
      "LD_PRELOAD=set:${MESA_SOFTWARE_DRIVER};ASAN_OPTIONS=string_append::verify_asan_link_order=0")
  endif()
  # The fast unwinder stops at the first frame without a frame pointer, so
  # a leak inside Open MPI's unloaded plugins, or one that Qt's offscreen
  # plugin makes through Qt itself, names only a frame or two of Qt or none
  # at all; the full unwinder reaches the library to blame. It is slower,
  # so only the tests of programs using those libraries get it.
  set(full_unwinding ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
  set(SANITIZER_PROPERTIES_program_sweep ${full_unwinding})
  # The Slurm jobs run tissue-sweep under mpirun too (sbatch hands them
  # the test's environment).
  set(SANITIZER_PROPERTIES_program_slurm ${full_unwinding})
  set(SANITIZER_PROPERTIES_program_plot ${full_unwinding})
endif()
