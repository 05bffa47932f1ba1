# The ERP's sales reports and stock lookup: the values and ports (domain/), their clients over the
# shared ERP client (data/) and their three screens (view/). Included from src/CMakeLists.txt.
set(operations_reports_dir "${CMAKE_CURRENT_LIST_DIR}")

add_library(valtora_operations_reports_domain STATIC
  "${operations_reports_dir}/domain/sales_reports.cpp"
  "${operations_reports_dir}/domain/sales_reports.h"
  "${operations_reports_dir}/domain/stock_lookup.cpp"
  "${operations_reports_dir}/domain/stock_lookup.h")
target_include_directories(valtora_operations_reports_domain PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(valtora_operations_reports_domain PUBLIC valtora_operations_store_domain Qt6::Core QCoro6::Core)
valtora_warnings(valtora_operations_reports_domain)

add_library(valtora_operations_reports_api STATIC
  "${operations_reports_dir}/data/http_online_customer_sales_report.cpp"
  "${operations_reports_dir}/data/http_online_customer_sales_report.h"
  "${operations_reports_dir}/data/http_online_sales_reports.cpp"
  "${operations_reports_dir}/data/http_online_sales_reports.h"
  "${operations_reports_dir}/data/http_online_stock_lookup.cpp"
  "${operations_reports_dir}/data/http_online_stock_lookup.h"
  "${operations_reports_dir}/data/report_answer_reading.cpp"
  "${operations_reports_dir}/data/report_answer_reading.h")
target_link_libraries(valtora_operations_reports_api PUBLIC valtora_operations_reports_domain valtora_erp)
valtora_warnings(valtora_operations_reports_api)

set(operations_reports_view_sources
  "${operations_reports_dir}/view/customer_sales_report_page.cpp"
  "${operations_reports_dir}/view/customer_sales_report_page.h"
  "${operations_reports_dir}/view/report_page_frame.cpp"
  "${operations_reports_dir}/view/report_page_frame.h"
  "${operations_reports_dir}/view/report_page_parts.cpp"
  "${operations_reports_dir}/view/report_page_parts.h"
  "${operations_reports_dir}/view/sales_reports_page.cpp"
  "${operations_reports_dir}/view/sales_reports_page.h"
  "${operations_reports_dir}/view/stock_lookup_page.cpp"
  "${operations_reports_dir}/view/stock_lookup_page.h")
add_library(valtora_operations_reports_view STATIC ${operations_reports_view_sources})
target_link_libraries(valtora_operations_reports_view
  PUBLIC valtora_operations_reports_domain valtora_ui valtora_till valtora_l10n
         QCoro6::Core)
valtora_warnings(valtora_operations_reports_view)
valtora_translatable_sources(${operations_reports_view_sources})
