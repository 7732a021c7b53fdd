# Seconds that the longest test programs (or parts of a split program) ran under `ctest -j2` on the two-core build
# machine, as ctest measured them, rounded: the programs that start the demo service from one run of those
# programs side by side, the others (and tst_long_lists_end_to_end, newer than that run) from the last run of the
# whole suite. ctest -j starts the costliest first, so that no long program starts last and leaves one core idle
# while it runs alone; programs not listed count as short. A build directory that has run the suite once orders by
# its own measured times instead.
set(TALVO_TEST_COST_tst_windows_installer_wine 22)
set(TALVO_TEST_COST_tst_windows_host_wine 19)
set(TALVO_TEST_COST_tst_offline_crash_safety 17)
set(TALVO_TEST_COST_tst_long_lists_end_to_end 13)
set(TALVO_TEST_COST_tst_fault_matrix_items 13)
set(TALVO_TEST_COST_tst_fault_matrix_writes 13)
set(TALVO_TEST_COST_tst_fault_matrix_reads 12)
set(TALVO_TEST_COST_tst_export_end_to_end 11)
set(TALVO_TEST_COST_tst_serial_gps 9)
set(TALVO_TEST_COST_tst_stocktake_crash 9)
set(TALVO_TEST_COST_tst_stocktake_end_to_end 9)
set(TALVO_TEST_COST_tst_demo_seed 8)
set(TALVO_TEST_COST_tst_warehouse_screens 8)
set(TALVO_TEST_COST_tst_app_root 7)
set(TALVO_TEST_COST_tst_offline_read_client 7)
set(TALVO_TEST_COST_tst_desktop_positioning 6)
set(TALVO_TEST_COST_tst_api_client 5)
set(TALVO_TEST_COST_tst_concurrent_staff 5)
set(TALVO_TEST_COST_tst_connection_pool 5)
set(TALVO_TEST_COST_tst_demo_faults 4)
set(TALVO_TEST_COST_tst_scanning 4)
set(TALVO_TEST_COST_tst_demo_auth 3)
set(TALVO_TEST_COST_tst_inventory 3)
set(TALVO_TEST_COST_tst_location_end_to_end 3)
set(TALVO_TEST_COST_tst_new_work_alerts_end_to_end 3)
set(TALVO_TEST_COST_tst_warehouse_pages 3)
