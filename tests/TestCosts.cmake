# Rough seconds that the longest test programs run on the two-core build machine. ctest -j starts the costliest
# first, so that no long program starts last and leaves one core idle while it runs alone; programs not listed
# count as short. A build directory that has run the suite once orders by ctest's own measured times instead.
set(TALVO_TEST_COST_tst_fault_matrix 40)
set(TALVO_TEST_COST_tst_concurrent_staff 20)
set(TALVO_TEST_COST_tst_warehouse_end_to_end 15)
set(TALVO_TEST_COST_tst_warehouse_pages_end_to_end 15)
set(TALVO_TEST_COST_tst_warehouse_offline_end_to_end 15)
set(TALVO_TEST_COST_tst_stock_end_to_end 15)
set(TALVO_TEST_COST_tst_location_end_to_end 12)
set(TALVO_TEST_COST_tst_session_end_to_end 10)
set(TALVO_TEST_COST_tst_account_end_to_end 10)
set(TALVO_TEST_COST_tst_warehouse_screens 10)
set(TALVO_TEST_COST_tst_app_root 10)
set(TALVO_TEST_COST_tst_tls 8)
