# The played service's demo: who settles a bill of each payment type.
add_test(NAME demo_service_bills
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/component/demo_bills_test.py -v)
set_tests_properties(demo_service_bills PROPERTIES LABELS support TIMEOUT 60)
