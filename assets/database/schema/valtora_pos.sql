-- Valtora POS operational database schema.
--
-- The SQLite database that a terminal keeps locally: the fifty tables synchronised with the ERP,
-- the four synchronisation bookkeeping tables (sync_queue, sync_log, sync_checkpoint, device_info),
-- the single-row config table and the record of the terminal's money journals. The build turns this
-- file into the shipped database asset and takes the schema fingerprint from it, so every byte of a
-- CREATE statement matters: the file must hold exactly 56 tables and 248 indexes, no views or
-- triggers, and leave user_version and application_id at 0.
--
-- Conventions: names in double quotes, one column per line (tab, name, tab, definition); every
-- synchronised table ends its columns with the audit columns, jparams and the eight
-- synchronisation columns, and carries the two synchronisation indexes ix_<table>_sync_pending and
-- ix_<table>_sync_status. Rows are soft-deleted (deleted_at NULL for live rows). Foreign keys are
-- declared only where the data can never break them.

-- Synchronised tables.

CREATE TABLE "company" (
	"id"	INTEGER,
	"company_name"	TEXT,
	"address"	TEXT,
	"city"	TEXT,
	"state"	TEXT,
	"country"	TEXT,
	"zip_code"	TEXT,
	"phone"	TEXT,
	"email"	TEXT,
	"internet_site"	TEXT,
	"vat_no"	TEXT,
	"crn"	TEXT,
	"logo"	BLOB,
	"inv_message"	TEXT,
	"sale_condition"	TEXT,
	"guid_company"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "branch_group" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_branch_group"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "branch_set" (
	"id"	INTEGER,
	"branch_group_id"	INTEGER,
	"branch_id"	INTEGER,
	"guid_branch_set"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "branch" (
	"id"	INTEGER,
	"branch_code"	TEXT,
	"branch_name"	TEXT,
	"address"	TEXT,
	"city"	TEXT,
	"state"	TEXT,
	"country"	TEXT,
	"zip_code"	TEXT,
	"region_id"	INTEGER,
	"employee_id"	INTEGER,
	"company_id"	INTEGER,
	"phone"	TEXT,
	"fax"	TEXT,
	"ip_address"	TEXT,
	"email"	TEXT,
	"internet_site"	TEXT,
	"logo"	BLOB,
	"vat_branch"	INTEGER DEFAULT 1 CHECK("vat_branch" IN (0, 1)),
	"photo"	BLOB,
	"cell"	TEXT,
	"guid_branch"	TEXT,
	"use_salesperson"	INTEGER DEFAULT 0 CHECK("use_salesperson" IN (0, 1)),
	"next_terminal"	NUMERIC DEFAULT 1,
	"branch_message"	TEXT,
	"authorise_delete"	INTEGER DEFAULT 0 CHECK("authorise_delete" IN (0, 1)),
	"print_shift_detail"	INTEGER DEFAULT 0 CHECK("print_shift_detail" IN (0, 1)),
	"branch_condition"	TEXT,
	"rnd_down"	INTEGER DEFAULT 0 CHECK("rnd_down" IN (0, 1)),
	"rnd_nearest"	NUMERIC DEFAULT 0,
	"discount_st_date"	TEXT,
	"discount_en_date"	TEXT,
	"discount_perc"	NUMERIC DEFAULT 0,
	"sit_down"	INTEGER DEFAULT 0 CHECK("sit_down" IN (0, 1)),
	"use_e_commerce"	INTEGER DEFAULT 0 CHECK("use_e_commerce" IN (0, 1)),
	"stock_take_in_progress"	INTEGER DEFAULT 0 CHECK("stock_take_in_progress" IN (0, 1)),
	"use_rfid"	INTEGER DEFAULT 0 CHECK("use_rfid" IN (0, 1)),
	"cash_sale_account"	TEXT,
	"credit_note_account"	TEXT,
	"debtor_sale_account"	TEXT,
	"contra_account"	TEXT,
	"is_warehouse"	INTEGER NOT NULL DEFAULT 0 CHECK("is_warehouse" IN (0, 1)),
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"store_size"	NUMERIC,
	"is_transit"	INTEGER DEFAULT 0 CHECK("is_transit" IN (0, 1)),
	"floor_space"	NUMERIC,
	"storage_space"	NUMERIC,
	"branch_quotation_message"	TEXT,
	"split_branch"	INTEGER NOT NULL DEFAULT 0 CHECK("split_branch" IN (0, 1)),
	"sub_branches"	TEXT CHECK("sub_branches" IS NULL OR json_valid("sub_branches")),
	"is_child"	INTEGER DEFAULT 0 CHECK("is_child" IN (0, 1)),
	"parent_branch"	INTEGER,
	"dashboard_brand_group_id"	INTEGER,
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id"),
	CONSTRAINT "fk_branch_company_id_company" FOREIGN KEY("company_id") REFERENCES "company"("id") ON UPDATE NO ACTION ON DELETE CASCADE,
	CONSTRAINT "fk_branch_parent_branch" FOREIGN KEY("parent_branch") REFERENCES "branch"("id") ON UPDATE CASCADE ON DELETE SET NULL
);

CREATE TABLE "brand" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_brand"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "branch_brands" (
	"id"	INTEGER,
	"branch_id"	INTEGER,
	"brand_id"	INTEGER,
	"guid_branch_brands"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "device_type" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_device_type"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "device" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"device_type_id"	INTEGER,
	"ip_address"	TEXT,
	"guid_device"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "branch_terminal" (
	"id"	INTEGER,
	"branch_id"	INTEGER,
	"terminal_no"	INTEGER DEFAULT 0,
	"data_dir"	TEXT,
	"ip_address"	TEXT,
	"guid_branch_terminal"	TEXT,
	"mac_address"	TEXT,
	"activated"	INTEGER DEFAULT 0 CHECK("activated" IN (0, 1)),
	"next_invoice"	NUMERIC DEFAULT 1,
	"next_grv"	NUMERIC DEFAULT 1,
	"next_ibt"	NUMERIC DEFAULT 1,
	"next_stock_count"	NUMERIC DEFAULT 1,
	"next_stock_move"	NUMERIC DEFAULT 1,
	"next_porder"	NUMERIC DEFAULT 1,
	"use_cash_pay"	INTEGER DEFAULT 0 CHECK("use_cash_pay" IN (0, 1)),
	"use_ccard_pay"	INTEGER DEFAULT 0 CHECK("use_ccard_pay" IN (0, 1)),
	"use_cheque_pay"	INTEGER DEFAULT 0 CHECK("use_cheque_pay" IN (0, 1)),
	"use_cnote_pay"	INTEGER DEFAULT 0 CHECK("use_cnote_pay" IN (0, 1)),
	"use_eftpay"	INTEGER DEFAULT 0 CHECK("use_eftpay" IN (0, 1)),
	"use_vcr_pay"	INTEGER DEFAULT 0 CHECK("use_vcr_pay" IN (0, 1)),
	"cash_float"	NUMERIC DEFAULT 0,
	"cash_only"	INTEGER DEFAULT 0 CHECK("cash_only" IN (0, 1)),
	"use_debtor"	INTEGER DEFAULT 0 CHECK("use_debtor" IN (0, 1)),
	"use_lay_buy"	INTEGER DEFAULT 0 CHECK("use_lay_buy" IN (0, 1)),
	"use_lcard"	INTEGER DEFAULT 0 CHECK("use_lcard" IN (0, 1)),
	"multi_currency"	INTEGER DEFAULT 0 CHECK("multi_currency" IN (0, 1)),
	"print_invoice"	INTEGER DEFAULT 0 CHECK("print_invoice" IN (0, 1)),
	"invoice_copies"	NUMERIC DEFAULT 0,
	"current_shift"	NUMERIC DEFAULT 0,
	"bar_code_size"	TEXT,
	"invoice_printer"	TEXT,
	"slip_printer"	TEXT,
	"report_printer"	TEXT,
	"bar_code_printer"	TEXT,
	"production_printer"	TEXT,
	"dispatch_printer"	TEXT,
	"tracking_label_printer"	TEXT,
	"polling_interval"	NUMERIC DEFAULT 0,
	"price_field"	TEXT,
	"use_jbc"	INTEGER DEFAULT 0 CHECK("use_jbc" IN (0, 1)),
	"next_customer"	NUMERIC DEFAULT 0,
	"use_quantity"	INTEGER DEFAULT 0 CHECK("use_quantity" IN (0, 1)),
	"use_update"	INTEGER DEFAULT 0 CHECK("use_update" IN (0, 1)),
	"update_percent"	NUMERIC DEFAULT 0,
	"update_value"	NUMERIC DEFAULT 0,
	"pay_type_id"	INTEGER,
	"curr_code_id"	INTEGER,
	"use_cash_management"	INTEGER DEFAULT 0 CHECK("use_cash_management" IN (0, 1)),
	"ff_device"	NUMERIC DEFAULT 0,
	"use_refund"	INTEGER DEFAULT 0 CHECK("use_refund" IN (0, 1)),
	"next_credit_note"	NUMERIC DEFAULT 0,
	"next_pay_out"	NUMERIC DEFAULT 0,
	"fp_device"	INTEGER DEFAULT 0,
	"cc_device"	NUMERIC DEFAULT 0,
	"next_payment"	NUMERIC DEFAULT 0,
	"vc_device"	NUMERIC DEFAULT 0,
	"use_voucher_module"	INTEGER DEFAULT 0 CHECK("use_voucher_module" IN (0, 1)),
	"voucher_terminal_id"	TEXT,
	"voucher_terminal_password"	TEXT,
	"voucher_terminal_url"	TEXT,
	"print_voucher_slip"	INTEGER DEFAULT 1 CHECK("print_voucher_slip" IN (0, 1)),
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"rfid_printer"	TEXT,
	"next_quotation"	NUMERIC DEFAULT 1,
	"next_sales_order"	NUMERIC DEFAULT 1,
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id"),
	CONSTRAINT "fk_branch_terminal_branch_id_branch" FOREIGN KEY("branch_id") REFERENCES "branch"("id") ON UPDATE NO ACTION ON DELETE CASCADE,
	CONSTRAINT "fk_branch_terminal_curr_code_id_curr_code" FOREIGN KEY("curr_code_id") REFERENCES "curr_code"("id") ON UPDATE NO ACTION ON DELETE CASCADE,
	CONSTRAINT "fk_branch_terminal_pay_type_id_pay_type" FOREIGN KEY("pay_type_id") REFERENCES "pay_type"("id") ON UPDATE NO ACTION ON DELETE CASCADE
);

CREATE TABLE "terminal_device" (
	"id"	INTEGER,
	"branch_terminal_id"	INTEGER,
	"device_id"	INTEGER,
	"ip_address"	TEXT,
	"guid_terminal_device"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "employee_group" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_employee_group_id"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "employee" (
	"id"	INTEGER,
	"title"	TEXT,
	"first_name"	TEXT,
	"middle_name"	TEXT,
	"surname"	TEXT,
	"id_number"	TEXT,
	"address"	TEXT,
	"city"	TEXT,
	"state"	TEXT,
	"country"	TEXT,
	"zip_code"	TEXT,
	"phone"	TEXT,
	"fax"	TEXT,
	"email"	TEXT,
	"discount"	NUMERIC DEFAULT 0,
	"login_name"	TEXT,
	"photo"	BLOB,
	"cell"	TEXT,
	"auth_code"	TEXT,
	"password"	TEXT,
	"level"	INTEGER DEFAULT 1,
	"bdate"	TEXT,
	"send_email"	TEXT DEFAULT 0,
	"guid_employee"	TEXT,
	"branch_id"	INTEGER DEFAULT 0,
	"question_id"	INTEGER DEFAULT 0,
	"response"	TEXT,
	"enabled"	INTEGER DEFAULT 1 CHECK("enabled" IN (0, 1)),
	"administrator"	INTEGER DEFAULT 0 CHECK("administrator" IN (0, 1)),
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "employee_branch" (
	"id"	INTEGER,
	"employee_id"	INTEGER,
	"branch_group_id"	INTEGER,
	"guid_employee_branch"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "emp_grp_set" (
	"id"	INTEGER,
	"employee_group_id"	INTEGER,
	"employee_id"	INTEGER,
	"guid_emp_grp_set"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "pos_function" (
	"id"	INTEGER,
	"description"	TEXT,
	"guid_pos_function"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "user_function" (
	"id"	INTEGER,
	"employee_id"	INTEGER,
	"pos_function_id"	INTEGER,
	"permission"	INTEGER DEFAULT 0,
	"guid_user_function"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "curr_code" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"symbol"	TEXT,
	"rate"	NUMERIC DEFAULT 1,
	"guid_curr_code"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "vat" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"percentage"	NUMERIC DEFAULT 0,
	"guid_vat"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "pay_type" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"cash_payment"	INTEGER DEFAULT 0 CHECK("cash_payment" IN (0, 1)),
	"is_pos"	INTEGER DEFAULT 0 CHECK("is_pos" IN (0, 1)),
	"guid_pay_type"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "supplier" (
	"id"	INTEGER,
	"code"	TEXT,
	"name"	TEXT,
	"address"	TEXT,
	"city"	TEXT,
	"state"	TEXT,
	"country"	TEXT,
	"zip_code"	TEXT,
	"phone"	TEXT,
	"email"	TEXT,
	"vat_no"	TEXT,
	"guid_supplier"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "icategory" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_icategory"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "igroup" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"icategory_id"	INTEGER,
	"guid_igroup"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "isgroup" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"igroup_id"	INTEGER,
	"guid_isgroup"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "season" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_season"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "colour" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_colour"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "size" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_size"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "style" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"guid_style"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "product" (
	"id"	INTEGER,
	"ean"	TEXT,
	"int_ean"	TEXT,
	"supp_ref"	TEXT,
	"description"	TEXT,
	"brand_id"	INTEGER,
	"supplier_id"	INTEGER,
	"icategory_id"	INTEGER,
	"igroup_id"	INTEGER,
	"isgroup_id"	INTEGER,
	"season_id"	INTEGER,
	"style_id"	INTEGER,
	"colour_id"	INTEGER,
	"size_id"	INTEGER,
	"vat_id"	INTEGER,
	"vat_perc"	NUMERIC,
	"price"	NUMERIC DEFAULT 0,
	"last_cost"	NUMERIC DEFAULT 0,
	"promo_price"	NUMERIC DEFAULT 0,
	"promo_st_date"	TEXT,
	"promo_en_date"	TEXT,
	"price_l1"	NUMERIC DEFAULT 0,
	"price_l2"	NUMERIC DEFAULT 0,
	"price_l3"	NUMERIC DEFAULT 0,
	"price_l4"	NUMERIC DEFAULT 0,
	"price_l5"	NUMERIC DEFAULT 0,
	"dfprice"	NUMERIC DEFAULT 0,
	"weighted"	INTEGER DEFAULT 0 CHECK("weighted" IN (0, 1)),
	"decqty"	INTEGER DEFAULT 0 CHECK("decqty" IN (0, 1)),
	"manual_pricing"	INTEGER DEFAULT 0 CHECK("manual_pricing" IN (0, 1)),
	"inventory"	INTEGER DEFAULT 1 CHECK("inventory" IN (0, 1)),
	"obsolete"	INTEGER DEFAULT 0 CHECK("obsolete" IN (0, 1)),
	"guid_product"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "kit" (
	"id"	INTEGER,
	"kit_product_id"	INTEGER,
	"product_id"	INTEGER,
	"quantity"	NUMERIC DEFAULT 1,
	"price"	NUMERIC DEFAULT 0,
	"guid_kit"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "customer" (
	"id"	INTEGER,
	"customer_no"	TEXT,
	"first_name"	TEXT,
	"surname"	TEXT,
	"company"	TEXT,
	"email"	TEXT,
	"cell"	TEXT,
	"phone"	TEXT,
	"address"	TEXT,
	"city"	TEXT,
	"state"	TEXT,
	"country"	TEXT,
	"zip_code"	TEXT,
	"vat_no"	TEXT,
	"crn"	TEXT,
	"type"	TEXT DEFAULT 'CASH',
	"discount"	NUMERIC DEFAULT 0,
	"without_vat"	INTEGER DEFAULT 0 CHECK("without_vat" IN (0, 1)),
	"cash_only"	INTEGER DEFAULT 0 CHECK("cash_only" IN (0, 1)),
	"balance"	NUMERIC DEFAULT 0,
	"credit_limit"	NUMERIC DEFAULT 0,
	"guid_customer"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "shift" (
	"id"	INTEGER,
	"shift_no"	TEXT,
	"branch_id"	INTEGER,
	"terminal_no"	INTEGER,
	"employee_id"	INTEGER,
	"st_date"	TEXT,
	"en_date"	TEXT,
	"cash_received"	NUMERIC,
	"cc_received"	NUMERIC,
	"cheque_received"	NUMERIC,
	"voucher_received"	NUMERIC,
	"cn_received"	NUMERIC,
	"eft_received"	NUMERIC,
	"payout_received"	NUMERIC,
	"debtor_sales"	NUMERIC,
	"actual_cash"	NUMERIC,
	"actual_cc"	NUMERIC,
	"actual_cheque"	NUMERIC,
	"actual_voucher"	NUMERIC,
	"actual_cn"	NUMERIC,
	"actual_eft"	NUMERIC,
	"actual_pay_out"	NUMERIC,
	"actual_debtor"	NUMERIC,
	"difference"	NUMERIC,
	"guid_shift"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "quotation_header" (
	"id"	INTEGER,
	"quotation_no"	TEXT,
	"transaction_uuid"	TEXT,
	"type"	TEXT,
	"status"	TEXT,
	"date"	TEXT,
	"shift_no"	TEXT,
	"branch_id"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"employee_id"	INTEGER,
	"customer_id"	INTEGER DEFAULT 0,
	"first_name"	TEXT,
	"surname"	TEXT,
	"email"	TEXT,
	"cell"	TEXT,
	"cust_vat_no"	TEXT,
	"passport"	TEXT,
	"quotation_address"	TEXT,
	"total_bt"	NUMERIC DEFAULT 0,
	"vat"	NUMERIC DEFAULT 0,
	"total_at"	NUMERIC DEFAULT 0,
	"discount"	NUMERIC DEFAULT 0,
	"discount_percentage"	NUMERIC DEFAULT 0,
	"profit"	NUMERIC DEFAULT 0,
	"total_cost"	NUMERIC DEFAULT 0,
	"balance"	NUMERIC DEFAULT 0,
	"discount_authoriser_id"	INTEGER,
	"lines"	INTEGER DEFAULT 0,
	"paid"	INTEGER DEFAULT 0 CHECK("paid" IN (0, 1)),
	"void"	INTEGER DEFAULT 0 CHECK("void" IN (0, 1)),
	"e_commerce"	INTEGER DEFAULT 0 CHECK("e_commerce" IN (0, 1)),
	"authoriser"	TEXT,
	"gender"	TEXT,
	"seat"	TEXT,
	"destination"	TEXT,
	"air_class"	TEXT,
	"flight_no"	TEXT,
	"carrier"	TEXT,
	"reference"	TEXT,
	"remarks"	TEXT,
	"guid_quotation_header"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "quotation_detail" (
	"id"	INTEGER,
	"quotation_header_id"	INTEGER,
	"quotation_no"	TEXT,
	"quotation_det_no"	TEXT,
	"invoice_no"	TEXT,
	"invoice_det_no"	TEXT,
	"line"	INTEGER,
	"date"	TEXT,
	"shift_no"	TEXT,
	"branch_id"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"product_id"	INTEGER,
	"description"	TEXT,
	"serial_no"	TEXT,
	"rfidtag_id"	INTEGER DEFAULT 0,
	"vat_id"	INTEGER,
	"quantity"	NUMERIC DEFAULT 1,
	"price"	NUMERIC DEFAULT 0,
	"cost"	NUMERIC DEFAULT 0,
	"discount"	NUMERIC DEFAULT 0,
	"discount_percentage"	NUMERIC DEFAULT 0,
	"total_bt"	NUMERIC DEFAULT 0,
	"vat"	NUMERIC DEFAULT 0,
	"total_at"	NUMERIC DEFAULT 0,
	"profit"	NUMERIC DEFAULT 0,
	"total_cost"	NUMERIC DEFAULT 0,
	"vat_perc"	NUMERIC,
	"authoriser"	TEXT,
	"boeref"	TEXT,
	"boe_line"	INTEGER DEFAULT 0,
	"void"	INTEGER DEFAULT 0 CHECK("void" IN (0, 1)),
	"original_invoice_detail_no"	TEXT,
	"original_quotation_detail_no"	TEXT,
	"guid_quotation_detail"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "invoice_header" (
	"id"	INTEGER,
	"invoice_no"	TEXT,
	"transaction_uuid"	TEXT,
	"type"	TEXT,
	"status"	TEXT,
	"date"	TEXT,
	"shift_no"	TEXT,
	"branch_id"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"employee_id"	INTEGER,
	"customer_id"	INTEGER DEFAULT 0,
	"first_name"	TEXT,
	"surname"	TEXT,
	"email"	TEXT,
	"cell"	TEXT,
	"phone"	TEXT,
	"cust_vat_no"	TEXT,
	"passport"	TEXT,
	"invoice_address"	TEXT,
	"order_number"	TEXT,
	"original_invoice_no"	TEXT,
	"total_bt"	NUMERIC DEFAULT 0,
	"vat"	NUMERIC DEFAULT 0,
	"total_at"	NUMERIC DEFAULT 0,
	"discount"	NUMERIC DEFAULT 0,
	"discount_percentage"	NUMERIC DEFAULT 0,
	"profit"	NUMERIC DEFAULT 0,
	"total_cost"	NUMERIC DEFAULT 0,
	"balance"	NUMERIC DEFAULT 0,
	"change"	NUMERIC DEFAULT 0,
	"discount_authoriser_id"	INTEGER,
	"lines"	INTEGER DEFAULT 0,
	"paid"	INTEGER DEFAULT 0 CHECK("paid" IN (0, 1)),
	"void"	INTEGER DEFAULT 0 CHECK("void" IN (0, 1)),
	"hold"	INTEGER DEFAULT 0 CHECK("hold" IN (0, 1)),
	"e_commerce"	INTEGER DEFAULT 0 CHECK("e_commerce" IN (0, 1)),
	"authoriser"	TEXT,
	"gender"	TEXT,
	"seat"	TEXT,
	"destination"	TEXT,
	"air_class"	TEXT,
	"flight_no"	TEXT,
	"carrier"	TEXT,
	"reference"	TEXT,
	"remarks"	TEXT,
	"external_order_id"	TEXT DEFAULT 1,
	"oms_order_id"	INTEGER DEFAULT 1,
	"oms_shipping_reference_id"	INTEGER DEFAULT 1,
	"oms_pricelist_id"	TEXT DEFAULT 1,
	"oms_company_id"	INTEGER DEFAULT 1,
	"guid_invoice_header"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "invoice_detail" (
	"id"	INTEGER,
	"invoice_header_id"	INTEGER,
	"invoice_no"	TEXT,
	"invoice_det_no"	TEXT,
	"line"	INTEGER,
	"date"	TEXT,
	"shift_no"	TEXT,
	"branch_id"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"product_id"	INTEGER,
	"ean"	TEXT,
	"description"	TEXT,
	"serial_no"	TEXT,
	"rfidtag_id"	INTEGER DEFAULT 0,
	"vat_id"	INTEGER,
	"quantity"	NUMERIC DEFAULT 1,
	"price"	NUMERIC DEFAULT 0,
	"cost"	NUMERIC DEFAULT 0,
	"discount"	NUMERIC DEFAULT 0,
	"discount_percentage"	NUMERIC DEFAULT 0,
	"total_bt"	NUMERIC DEFAULT 0,
	"vat"	NUMERIC DEFAULT 0,
	"total_at"	NUMERIC DEFAULT 0,
	"profit"	NUMERIC DEFAULT 0,
	"total_cost"	NUMERIC DEFAULT 0,
	"vat_perc"	NUMERIC,
	"authoriser"	TEXT,
	"boeref"	TEXT,
	"boe_line"	INTEGER DEFAULT 0,
	"void"	INTEGER DEFAULT 0 CHECK("void" IN (0, 1)),
	"inventory"	INTEGER DEFAULT 1 CHECK("inventory" IN (0, 1)),
	"credit_note_ref_used"	INTEGER DEFAULT 0 CHECK("credit_note_ref_used" IN (0, 1)),
	"original_invoice_detail_no"	TEXT,
	"original_quotation_detail_no"	TEXT,
	"supplier_detail_id"	INTEGER DEFAULT 1,
	"guid_invoice_detail"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "invoice_payment" (
	"id"	INTEGER,
	"invoice_payment_no"	TEXT NOT NULL DEFAULT '0',
	"referrence"	TEXT NOT NULL,
	"amount"	NUMERIC NOT NULL DEFAULT 0,
	"customer_id"	INTEGER DEFAULT 0,
	"invoice_no"	TEXT,
	"pay_type"	TEXT NOT NULL,
	"shift_no"	TEXT,
	"branch_id"	INTEGER NOT NULL,
	"terminal"	INTEGER NOT NULL DEFAULT 0,
	"date"	TEXT NOT NULL,
	"authoriser"	TEXT,
	"curr_code_id"	INTEGER NOT NULL,
	"curr_qty"	NUMERIC NOT NULL DEFAULT 0,
	"rate"	NUMERIC NOT NULL DEFAULT 0,
	"transferred"	INTEGER NOT NULL DEFAULT 0 CHECK("transferred" IN (0, 1)),
	"device_no"	TEXT,
	"guid_invoice_payment"	TEXT,
	"pay_type_id"	INTEGER,
	"authorisation_code"	TEXT,
	"cc_batch"	TEXT,
	"cc_slip_no"	TEXT,
	"cc_name"	TEXT,
	"cc_digits"	TEXT,
	"cc_signature"	BLOB,
	"invoice_header_id"	INTEGER DEFAULT 0,
	"cc_auth_code"	TEXT,
	"cc_sequence"	TEXT,
	"verified"	INTEGER DEFAULT 0 CHECK("verified" IN (0, 1)),
	"verified_by"	TEXT,
	"lbpayment"	INTEGER DEFAULT 0 CHECK("lbpayment" IN (0, 1)),
	"debtor_payment"	INTEGER DEFAULT 0 CHECK("debtor_payment" IN (0, 1)),
	"voucher_no"	TEXT,
	"payment_for_voucher"	INTEGER DEFAULT 0 CHECK("payment_for_voucher" IN (0, 1)),
	"created_at"	TEXT DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"oms_order_id"	INTEGER DEFAULT 1,
	"external_order_id"	TEXT DEFAULT 1,
	"branch_to"	INTEGER,
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	CONSTRAINT "uq_invoice_payment_cc_slip_no" UNIQUE("cc_slip_no"),
	PRIMARY KEY("id"),
	CONSTRAINT "uq_invoice_payment_voucher_no" UNIQUE("voucher_no"),
	CONSTRAINT "fk_invoice_payment_branch_id_branch" FOREIGN KEY("branch_id") REFERENCES "branch"("id") ON UPDATE NO ACTION ON DELETE CASCADE,
	CONSTRAINT "fk_invoice_payment_branch_to" FOREIGN KEY("branch_to") REFERENCES "branch"("id") ON UPDATE NO ACTION ON DELETE NO ACTION,
	CONSTRAINT "fk_invoice_payment_curr_code_id_curr_code" FOREIGN KEY("curr_code_id") REFERENCES "curr_code"("id") ON UPDATE NO ACTION ON DELETE CASCADE,
	CONSTRAINT "fk_invoice_payment_pay_type_id_pay_type" FOREIGN KEY("pay_type_id") REFERENCES "pay_type"("id") ON UPDATE NO ACTION ON DELETE CASCADE
);

CREATE TABLE "pay_out" (
	"id"	INTEGER,
	"pay_out_no"	TEXT,
	"type"	TEXT,
	"date"	TEXT,
	"shift_no"	TEXT,
	"branch_id"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"amount"	NUMERIC DEFAULT 0,
	"supplier"	TEXT,
	"reference"	TEXT,
	"verified"	INTEGER DEFAULT 0 CHECK("verified" IN (0, 1)),
	"verified_by"	TEXT,
	"guid_pay_out"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "ibt_header" (
	"id"	INTEGER,
	"ibt_no"	TEXT,
	"type"	TEXT,
	"date"	TEXT,
	"branch_id"	INTEGER,
	"branch_to"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"shift_no"	TEXT,
	"reference"	TEXT,
	"lines"	INTEGER DEFAULT 0,
	"total_bt"	NUMERIC DEFAULT 0,
	"vat"	NUMERIC DEFAULT 0,
	"total_at"	NUMERIC DEFAULT 0,
	"confirmed"	INTEGER DEFAULT 0 CHECK("confirmed" IN (0, 1)),
	"guid_ibt_header"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "ibt_detail" (
	"id"	INTEGER,
	"ibt_header_id"	INTEGER,
	"ibt_no"	TEXT,
	"ibt_detail_no"	TEXT,
	"line"	INTEGER,
	"date"	TEXT,
	"branch_id"	INTEGER,
	"branch_to"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"shift_no"	TEXT,
	"product_id"	INTEGER,
	"ean"	TEXT,
	"description"	TEXT,
	"quantity"	NUMERIC DEFAULT 1,
	"cost"	NUMERIC DEFAULT 0,
	"price"	NUMERIC DEFAULT 0,
	"total_bt"	NUMERIC DEFAULT 0,
	"vat"	NUMERIC DEFAULT 0,
	"total_at"	NUMERIC DEFAULT 0,
	"vat_id"	INTEGER,
	"rfidtag_id"	INTEGER,
	"confirmed"	INTEGER DEFAULT 0 CHECK("confirmed" IN (0, 1)),
	"date_confirmed"	TEXT,
	"guid_ibt_detail"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "rfid_tag" (
	"id"	INTEGER,
	"tag_id"	TEXT,
	"ean"	TEXT,
	"product_id"	INTEGER,
	"branch_id"	INTEGER,
	"enabled"	INTEGER DEFAULT 1 CHECK("enabled" IN (0, 1)),
	"disabled"	INTEGER DEFAULT 0 CHECK("disabled" IN (0, 1)),
	"disabled_reason"	TEXT,
	"date_enabled"	TEXT,
	"date_disabled"	TEXT,
	"sold_date"	TEXT,
	"client_id"	INTEGER DEFAULT 0,
	"boe_ref"	TEXT,
	"boe_line"	TEXT,
	"bin_no"	TEXT,
	"printed_date"	TEXT,
	"guid_rfidtag"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "sys_defaults" (
	"id"	INTEGER,
	"use_salesperson"	INTEGER DEFAULT 0 CHECK("use_salesperson" IN (0, 1)),
	"guid_sys_defaults"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "system_attributes" (
	"id"	INTEGER,
	"code"	TEXT,
	"description"	TEXT,
	"value"	TEXT,
	"guid_system_attributes"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "credit_note" (
	"id"	INTEGER,
	"cred_note_number"	TEXT,
	"invoice_no"	TEXT,
	"original_invoice_no"	TEXT,
	"date"	TEXT,
	"branch_id"	INTEGER,
	"customer_id"	INTEGER,
	"name"	TEXT,
	"phone"	TEXT,
	"amount"	NUMERIC DEFAULT 0,
	"balance"	NUMERIC DEFAULT 0,
	"used"	INTEGER DEFAULT 0 CHECK("used" IN (0, 1)),
	"guid_credit_note"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "creditor_tran" (
	"id"	INTEGER,
	"supplier_id"	INTEGER,
	"branch_id"	INTEGER,
	"date"	TEXT,
	"type"	TEXT,
	"reference"	TEXT,
	"amount"	NUMERIC DEFAULT 0,
	"balance"	NUMERIC DEFAULT 0,
	"guid_creditor_tran"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "debtor_tran" (
	"id"	INTEGER,
	"customer_id"	INTEGER,
	"branch_id"	INTEGER,
	"date"	TEXT,
	"type"	TEXT,
	"reference"	TEXT,
	"invoice_no"	TEXT,
	"amount"	NUMERIC DEFAULT 0,
	"balance"	NUMERIC DEFAULT 0,
	"guid_debtor_tran"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "delivery_address" (
	"id"	INTEGER,
	"customer_id"	INTEGER,
	"name"	TEXT,
	"address"	TEXT,
	"city"	TEXT,
	"state"	TEXT,
	"country"	TEXT,
	"zip_code"	TEXT,
	"phone"	TEXT,
	"guid_delivery_address"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "ibt_confirm" (
	"id"	INTEGER,
	"ibt_no"	TEXT,
	"ibt_header_id"	INTEGER,
	"branch_id"	INTEGER,
	"terminal"	INTEGER DEFAULT 0,
	"shift_no"	TEXT,
	"date"	TEXT,
	"guid_ibt_confirm"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "pick_header" (
	"id"	INTEGER,
	"pick_no"	TEXT,
	"invoice_no"	TEXT,
	"branch_id"	INTEGER,
	"date"	TEXT,
	"status"	TEXT,
	"guid_pick_header"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "pick_detail" (
	"id"	INTEGER,
	"pick_header_id"	INTEGER,
	"pick_no"	TEXT,
	"line"	INTEGER,
	"product_id"	INTEGER,
	"quantity"	NUMERIC DEFAULT 0,
	"guid_pick_detail"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

CREATE TABLE "stock" (
	"id"	INTEGER,
	"product_id"	INTEGER,
	"branch_id"	INTEGER,
	"on_hand"	NUMERIC DEFAULT 0,
	"guid_stock"	TEXT,
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"created_by"	TEXT,
	"updated_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	"updated_by"	TEXT,
	"deleted_at"	TEXT,
	"deleted_by"	TEXT,
	"jparams"	TEXT CHECK("jparams" IS NULL OR json_valid("jparams")),
	"sync_status"	TEXT NOT NULL DEFAULT 'SYNCED' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"sync_version"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"last_modified_source"	TEXT NOT NULL DEFAULT 'SERVER' CHECK("last_modified_source" IN ('SERVER', 'TERMINAL', 'SYNC')),
	"last_synced_at"	TEXT,
	"last_sync_attempt_at"	TEXT,
	"sync_attempts"	INTEGER NOT NULL DEFAULT 0 CHECK("sync_attempts" >= 0),
	"sync_error"	TEXT,
	PRIMARY KEY("id")
);

-- Synchronisation bookkeeping.

CREATE TABLE "sync_queue" (
	"id"	INTEGER,
	"table_name"	TEXT NOT NULL,
	"record_id"	INTEGER,
	"record_guid"	TEXT NOT NULL,
	"operation"	TEXT NOT NULL CHECK("operation" IN ('INSERT', 'UPDATE', 'DELETE')),
	"payload"	TEXT NOT NULL CHECK(json_valid("payload")),
	"local_version"	INTEGER NOT NULL DEFAULT 1 CHECK("local_version" >= 0),
	"server_version"	INTEGER CHECK("server_version" IS NULL OR "server_version" >= 0),
	"status"	TEXT NOT NULL DEFAULT 'PENDING' CHECK("status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED', 'CONFLICT')),
	"priority"	INTEGER NOT NULL DEFAULT 1000,
	"idempotency_key"	TEXT NOT NULL,
	"device_id"	TEXT,
	"branch_id"	INTEGER,
	"next_attempt_at"	TEXT,
	"completed_at"	TEXT,
	"error_message"	TEXT,
	"last_attempt_at"	TEXT,
	"attempt_count"	INTEGER NOT NULL DEFAULT 0 CHECK("attempt_count" >= 0),
	"created_at"	TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	PRIMARY KEY("id" AUTOINCREMENT),
	CONSTRAINT "uq_sync_queue_idempotency_key" UNIQUE("idempotency_key")
);

CREATE TABLE "sync_log" (
	"id"	INTEGER,
	"sync_run_id"	TEXT,
	"direction"	TEXT NOT NULL CHECK("direction" IN ('INBOUND', 'OUTBOUND')),
	"table_name"	TEXT,
	"record_id"	INTEGER,
	"record_guid"	TEXT,
	"operation"	TEXT CHECK("operation" IS NULL OR "operation" IN ('INSERT', 'UPDATE', 'DELETE')),
	"status"	TEXT NOT NULL CHECK("status" IN ('STARTED', 'SUCCESS', 'FAILED', 'CONFLICT', 'SKIPPED')),
	"attempt_number"	INTEGER,
	"message"	TEXT,
	"request_payload"	TEXT CHECK("request_payload" IS NULL OR json_valid("request_payload")),
	"response_payload"	TEXT CHECK("response_payload" IS NULL OR json_valid("response_payload")),
	"completed_at"	TEXT,
	"device_id"	TEXT,
	"branch_id"	INTEGER,
	PRIMARY KEY("id" AUTOINCREMENT)
);

CREATE TABLE "sync_checkpoint" (
	"id"	INTEGER,
	"table_name"	TEXT NOT NULL,
	"device_id"	TEXT,
	"server_cursor"	TEXT DEFAULT 'BOOTSTRAP',
	"last_server_version"	INTEGER,
	"last_server_updated_at"	TEXT,
	"last_sync_started_at"	TEXT,
	"last_sync_completed_at"	TEXT,
	"sync_status"	TEXT NOT NULL DEFAULT 'PENDING' CHECK("sync_status" IN ('PENDING', 'SYNCING', 'SYNCED', 'FAILED')),
	"records_received"	INTEGER NOT NULL DEFAULT 0 CHECK("records_received" >= 0),
	"records_applied"	INTEGER NOT NULL DEFAULT 0 CHECK("records_applied" >= 0),
	"records_skipped"	INTEGER NOT NULL DEFAULT 0 CHECK("records_skipped" >= 0),
	"records_failed"	INTEGER NOT NULL DEFAULT 0 CHECK("records_failed" >= 0),
	"error_message"	TEXT,
	"updated_at"	TEXT,
	PRIMARY KEY("id"),
	CONSTRAINT "uq_sync_checkpoint_table_name" UNIQUE("table_name")
);

CREATE TABLE "device_info" (
	"id"	INTEGER,
	"device_id"	TEXT NOT NULL,
	"branch_id"	INTEGER,
	"terminal_id"	INTEGER,
	"device_name"	TEXT,
	"platform"	TEXT,
	"application_version"	TEXT,
	"database_version"	INTEGER,
	"api_base_url"	TEXT,
	"registered_at"	TEXT DEFAULT CURRENT_TIMESTAMP,
	"last_seen_at"	TEXT,
	"is_active"	INTEGER NOT NULL DEFAULT 1 CHECK("is_active" IN (0, 1)),
	"updated_at"	TEXT DEFAULT CURRENT_TIMESTAMP,
	"last_successful_sync_at"	TEXT,
	PRIMARY KEY("id"),
	CONSTRAINT "uq_device_info_device_id" UNIQUE("device_id")
);

-- Terminal configuration row (one row at most, id 1).

CREATE TABLE config (
	id INTEGER PRIMARY KEY CHECK (id = 1),
	company_id INTEGER NOT NULL,
	refresh_token TEXT NOT NULL,
	device_id TEXT NOT NULL,
	db_name TEXT NOT NULL,
	db_host TEXT NOT NULL,
	db_port INTEGER NOT NULL,
	branch_id INTEGER,
	terminal_no INTEGER,
	last_run_at TEXT,
	last_online_check_at TEXT,
	created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
	updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- The money journal the terminal keeps in its encrypted recovery database (one row at most, id 1).
-- The journal and its key can be lost together; this plain file then still says that one was made.

CREATE TABLE money_journal (
	id INTEGER PRIMARY KEY CHECK (id = 1),
	journal_id TEXT NOT NULL,
	made_at_utc_ms INTEGER NOT NULL
);

-- Indexes, grouped by table.

CREATE INDEX "idx_company_guid_company" ON "company" ("guid_company");

CREATE INDEX "ix_company_sync_pending" ON "company" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_company_sync_status" ON "company" (sync_status);

CREATE INDEX "idx_branch_group_guid_branch_group" ON "branch_group" ("guid_branch_group");

CREATE INDEX "ix_branch_group_sync_pending" ON "branch_group" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_branch_group_sync_status" ON "branch_group" (sync_status);

CREATE INDEX "idx_branch_set_guid_branch_set" ON "branch_set" ("guid_branch_set");

CREATE INDEX "idx_branch_set_branch_group_id" ON "branch_set" ("branch_group_id");

CREATE INDEX "idx_branch_set_branch_id" ON "branch_set" ("branch_id");

CREATE INDEX "ix_branch_set_sync_pending" ON "branch_set" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_branch_set_sync_status" ON "branch_set" (sync_status);

CREATE INDEX "idx_branch_company_id" ON "branch" ("company_id");

CREATE INDEX "idx_branch_dashboard_brand_group_id" ON "branch" ("dashboard_brand_group_id");

CREATE INDEX "idx_branch_employee_id" ON "branch" ("employee_id");

CREATE INDEX "idx_branch_parent_branch" ON "branch" ("parent_branch");

CREATE INDEX "idx_branch_region_id" ON "branch" ("region_id");

CREATE INDEX "ix_branch_sync_pending" ON "branch" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_branch_sync_status" ON "branch" (sync_status);

CREATE INDEX "idx_brand_guid_brand" ON "brand" ("guid_brand");

CREATE INDEX "ix_brand_sync_pending" ON "brand" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_brand_sync_status" ON "brand" (sync_status);

CREATE INDEX "idx_branch_brands_guid_branch_brands" ON "branch_brands" ("guid_branch_brands");

CREATE INDEX "idx_branch_brands_branch_id_brand_id" ON "branch_brands" ("branch_id", "brand_id");

CREATE INDEX "ix_branch_brands_sync_pending" ON "branch_brands" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_branch_brands_sync_status" ON "branch_brands" (sync_status);

CREATE INDEX "idx_device_type_guid_device_type" ON "device_type" ("guid_device_type");

CREATE INDEX "ix_device_type_sync_pending" ON "device_type" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_device_type_sync_status" ON "device_type" (sync_status);

CREATE INDEX "idx_device_guid_device" ON "device" ("guid_device");

CREATE INDEX "idx_device_device_type_id" ON "device" ("device_type_id");

CREATE INDEX "ix_device_sync_pending" ON "device" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_device_sync_status" ON "device" (sync_status);

CREATE INDEX "idx_branch_terminal_branch_id" ON "branch_terminal" ("branch_id");

CREATE INDEX "idx_branch_terminal_curr_code_id" ON "branch_terminal" ("curr_code_id");

CREATE INDEX "idx_branch_terminal_pay_type_id" ON "branch_terminal" ("pay_type_id");

CREATE INDEX "ix_branch_terminal_sync_pending" ON "branch_terminal" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_branch_terminal_sync_status" ON "branch_terminal" (sync_status);

CREATE INDEX "idx_terminal_device_guid_terminal_device" ON "terminal_device" ("guid_terminal_device");

CREATE INDEX "idx_terminal_device_branch_terminal_id" ON "terminal_device" ("branch_terminal_id");

CREATE INDEX "idx_terminal_device_device_id" ON "terminal_device" ("device_id");

CREATE INDEX "ix_terminal_device_sync_pending" ON "terminal_device" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_terminal_device_sync_status" ON "terminal_device" (sync_status);

CREATE INDEX "idx_employee_group_guid_employee_group_id" ON "employee_group" ("guid_employee_group_id");

CREATE INDEX "ix_employee_group_sync_pending" ON "employee_group" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_employee_group_sync_status" ON "employee_group" (sync_status);

CREATE INDEX "idx_employee_branch_id" ON "employee" ("branch_id");

CREATE INDEX "ix_employee_login_name_active" ON "employee" ("login_name") WHERE "deleted_at" IS NULL;

CREATE INDEX "ix_employee_sync_pending" ON "employee" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_employee_sync_status" ON "employee" (sync_status);

CREATE INDEX "idx_employee_branch_guid_employee_branch" ON "employee_branch" ("guid_employee_branch");

CREATE INDEX "idx_employee_branch_employee_id" ON "employee_branch" ("employee_id");

CREATE INDEX "idx_employee_branch_branch_group_id" ON "employee_branch" ("branch_group_id");

CREATE INDEX "ix_employee_branch_sync_pending" ON "employee_branch" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_employee_branch_sync_status" ON "employee_branch" (sync_status);

CREATE INDEX "idx_emp_grp_set_guid_emp_grp_set" ON "emp_grp_set" ("guid_emp_grp_set");

CREATE INDEX "idx_emp_grp_set_employee_group_id" ON "emp_grp_set" ("employee_group_id");

CREATE INDEX "idx_emp_grp_set_employee_id" ON "emp_grp_set" ("employee_id");

CREATE INDEX "ix_emp_grp_set_sync_pending" ON "emp_grp_set" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_emp_grp_set_sync_status" ON "emp_grp_set" (sync_status);

CREATE INDEX "idx_pos_function_guid_pos_function" ON "pos_function" ("guid_pos_function");

CREATE INDEX "ix_pos_function_sync_pending" ON "pos_function" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_pos_function_sync_status" ON "pos_function" (sync_status);

CREATE INDEX "idx_user_function_guid_user_function" ON "user_function" ("guid_user_function");

CREATE INDEX "idx_user_function_employee_id_pos_function_id" ON "user_function" ("employee_id", "pos_function_id");

CREATE INDEX "idx_user_function_pos_function_id" ON "user_function" ("pos_function_id");

CREATE INDEX "ix_user_function_sync_pending" ON "user_function" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_user_function_sync_status" ON "user_function" (sync_status);

CREATE INDEX "idx_curr_code_guid_curr_code" ON "curr_code" ("guid_curr_code");

CREATE INDEX "ix_curr_code_sync_pending" ON "curr_code" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_curr_code_sync_status" ON "curr_code" (sync_status);

CREATE INDEX "idx_vat_guid_vat" ON "vat" ("guid_vat");

CREATE INDEX "idx_vat_code" ON "vat" ("code");

CREATE INDEX "ix_vat_sync_pending" ON "vat" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_vat_sync_status" ON "vat" (sync_status);

CREATE INDEX "idx_pay_type_guid_pay_type" ON "pay_type" ("guid_pay_type");

CREATE INDEX "idx_pay_type_code" ON "pay_type" ("code");

CREATE INDEX "ix_pay_type_sync_pending" ON "pay_type" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_pay_type_sync_status" ON "pay_type" (sync_status);

CREATE INDEX "idx_supplier_guid_supplier" ON "supplier" ("guid_supplier");

CREATE INDEX "ix_supplier_sync_pending" ON "supplier" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_supplier_sync_status" ON "supplier" (sync_status);

CREATE INDEX "idx_icategory_guid_icategory" ON "icategory" ("guid_icategory");

CREATE INDEX "ix_icategory_sync_pending" ON "icategory" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_icategory_sync_status" ON "icategory" (sync_status);

CREATE INDEX "idx_igroup_guid_igroup" ON "igroup" ("guid_igroup");

CREATE INDEX "idx_igroup_icategory_id" ON "igroup" ("icategory_id");

CREATE INDEX "ix_igroup_sync_pending" ON "igroup" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_igroup_sync_status" ON "igroup" (sync_status);

CREATE INDEX "idx_isgroup_guid_isgroup" ON "isgroup" ("guid_isgroup");

CREATE INDEX "idx_isgroup_igroup_id" ON "isgroup" ("igroup_id");

CREATE INDEX "ix_isgroup_sync_pending" ON "isgroup" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_isgroup_sync_status" ON "isgroup" (sync_status);

CREATE INDEX "idx_season_guid_season" ON "season" ("guid_season");

CREATE INDEX "ix_season_sync_pending" ON "season" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_season_sync_status" ON "season" (sync_status);

CREATE INDEX "idx_colour_guid_colour" ON "colour" ("guid_colour");

CREATE INDEX "ix_colour_sync_pending" ON "colour" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_colour_sync_status" ON "colour" (sync_status);

CREATE INDEX "idx_size_guid_size" ON "size" ("guid_size");

CREATE INDEX "ix_size_sync_pending" ON "size" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_size_sync_status" ON "size" (sync_status);

CREATE INDEX "idx_style_guid_style" ON "style" ("guid_style");

CREATE INDEX "ix_style_sync_pending" ON "style" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_style_sync_status" ON "style" (sync_status);

CREATE INDEX "idx_product_guid_product" ON "product" ("guid_product");

CREATE INDEX "idx_product_ean" ON "product" ("ean");

CREATE INDEX "idx_product_int_ean" ON "product" ("int_ean");

CREATE INDEX "idx_product_supp_ref" ON "product" ("supp_ref");

CREATE INDEX "idx_product_brand_id" ON "product" ("brand_id");

CREATE INDEX "idx_product_vat_id" ON "product" ("vat_id");

CREATE INDEX "idx_product_style_id" ON "product" ("style_id");

CREATE INDEX "idx_product_colour_id" ON "product" ("colour_id");

CREATE INDEX "idx_product_size_id" ON "product" ("size_id");

CREATE INDEX "ix_product_sync_pending" ON "product" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_product_sync_status" ON "product" (sync_status);

CREATE INDEX "idx_kit_guid_kit" ON "kit" ("guid_kit");

CREATE INDEX "idx_kit_kit_product_id" ON "kit" ("kit_product_id");

CREATE INDEX "idx_kit_product_id" ON "kit" ("product_id");

CREATE INDEX "ix_kit_sync_pending" ON "kit" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_kit_sync_status" ON "kit" (sync_status);

CREATE INDEX "idx_customer_guid_customer" ON "customer" ("guid_customer");

CREATE INDEX "idx_customer_customer_no" ON "customer" ("customer_no");

CREATE INDEX "ix_customer_sync_pending" ON "customer" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_customer_sync_status" ON "customer" (sync_status);

CREATE INDEX "idx_shift_guid_shift" ON "shift" ("guid_shift");

CREATE INDEX "idx_shift_shift_no" ON "shift" ("shift_no");

CREATE INDEX "idx_shift_branch_id_terminal_no_en_date" ON "shift" ("branch_id", "terminal_no", "en_date");

CREATE INDEX "idx_shift_employee_id" ON "shift" ("employee_id");

CREATE INDEX "ix_shift_sync_pending" ON "shift" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_shift_sync_status" ON "shift" (sync_status);

CREATE INDEX "idx_quotation_header_guid_quotation_header" ON "quotation_header" ("guid_quotation_header");

CREATE INDEX "idx_quotation_header_quotation_no" ON "quotation_header" ("quotation_no");

CREATE INDEX "idx_quotation_header_shift_no" ON "quotation_header" ("shift_no");

CREATE INDEX "idx_quotation_header_customer_id" ON "quotation_header" ("customer_id");

CREATE INDEX "ix_quotation_header_sync_pending" ON "quotation_header" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_quotation_header_sync_status" ON "quotation_header" (sync_status);

CREATE INDEX "idx_quotation_detail_guid_quotation_detail" ON "quotation_detail" ("guid_quotation_detail");

CREATE INDEX "idx_quotation_detail_quotation_header_id" ON "quotation_detail" ("quotation_header_id");

CREATE INDEX "idx_quotation_detail_quotation_no" ON "quotation_detail" ("quotation_no");

CREATE INDEX "idx_quotation_detail_product_id" ON "quotation_detail" ("product_id");

CREATE INDEX "ix_quotation_detail_sync_pending" ON "quotation_detail" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_quotation_detail_sync_status" ON "quotation_detail" (sync_status);

CREATE INDEX "idx_invoice_header_guid_invoice_header" ON "invoice_header" ("guid_invoice_header");

CREATE INDEX "idx_invoice_header_invoice_no_branch_id" ON "invoice_header" ("invoice_no", "branch_id");

CREATE UNIQUE INDEX "ux_invoice_header_transaction_uuid" ON "invoice_header" ("transaction_uuid") WHERE "transaction_uuid" IS NOT NULL;

CREATE INDEX "idx_invoice_header_shift_no" ON "invoice_header" ("shift_no");

CREATE INDEX "idx_invoice_header_customer_id_type" ON "invoice_header" ("customer_id", "type");

CREATE INDEX "idx_invoice_header_branch_id_date" ON "invoice_header" ("branch_id", "date");

CREATE INDEX "idx_invoice_header_branch_id_type_sync_status" ON "invoice_header" ("branch_id", "type", "sync_status");

CREATE INDEX "idx_invoice_header_employee_id" ON "invoice_header" ("employee_id");

CREATE INDEX "idx_invoice_header_upper_trim_invoice_no" ON "invoice_header" (upper(trim("invoice_no")));

CREATE INDEX "ix_invoice_header_sync_pending" ON "invoice_header" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_invoice_header_sync_status" ON "invoice_header" (sync_status);

CREATE INDEX "idx_invoice_detail_guid_invoice_detail" ON "invoice_detail" ("guid_invoice_detail");

CREATE INDEX "idx_invoice_detail_invoice_no_invoice_det_no" ON "invoice_detail" ("invoice_no", "invoice_det_no");

CREATE INDEX "idx_invoice_detail_invoice_det_no" ON "invoice_detail" ("invoice_det_no");

CREATE INDEX "idx_invoice_detail_original_invoice_detail_no" ON "invoice_detail" ("original_invoice_detail_no");

CREATE INDEX "idx_invoice_detail_product_id_branch_id" ON "invoice_detail" ("product_id", "branch_id");

CREATE INDEX "idx_invoice_detail_rfidtag_id" ON "invoice_detail" ("rfidtag_id");

CREATE INDEX "idx_invoice_detail_shift_no" ON "invoice_detail" ("shift_no");

CREATE INDEX "idx_invoice_detail_invoice_header_id" ON "invoice_detail" ("invoice_header_id");

CREATE INDEX "ix_invoice_detail_sync_pending" ON "invoice_detail" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_invoice_detail_sync_status" ON "invoice_detail" (sync_status);

CREATE INDEX "idx_invoice_payment_branch_id" ON "invoice_payment" ("branch_id");

CREATE INDEX "idx_invoice_payment_branch_to" ON "invoice_payment" ("branch_to");

CREATE INDEX "idx_invoice_payment_curr_code_id" ON "invoice_payment" ("curr_code_id");

CREATE INDEX "idx_invoice_payment_customer_id" ON "invoice_payment" ("customer_id");

CREATE INDEX "idx_invoice_payment_invoice_header_id" ON "invoice_payment" ("invoice_header_id");

CREATE INDEX "idx_invoice_payment_pay_type_id" ON "invoice_payment" ("pay_type_id");

CREATE INDEX "idx_invoice_payment_shift_no" ON "invoice_payment" ("shift_no");

CREATE INDEX "ix_invoice_payment_sync_pending" ON "invoice_payment" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_invoice_payment_sync_status" ON "invoice_payment" (sync_status);

CREATE INDEX "idx_pay_out_guid_pay_out" ON "pay_out" ("guid_pay_out");

CREATE INDEX "idx_pay_out_shift_no" ON "pay_out" ("shift_no");

CREATE INDEX "idx_pay_out_pay_out_no_branch_id" ON "pay_out" ("pay_out_no", "branch_id");

CREATE INDEX "ix_pay_out_sync_pending" ON "pay_out" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_pay_out_sync_status" ON "pay_out" (sync_status);

CREATE INDEX "idx_ibt_header_guid_ibt_header" ON "ibt_header" ("guid_ibt_header");

CREATE INDEX "idx_ibt_header_ibt_no" ON "ibt_header" ("ibt_no");

CREATE INDEX "idx_ibt_header_shift_no" ON "ibt_header" ("shift_no");

CREATE INDEX "idx_ibt_header_branch_id_date" ON "ibt_header" ("branch_id", "date");

CREATE INDEX "idx_ibt_header_branch_to_confirmed" ON "ibt_header" (CAST("branch_to" AS INTEGER), "confirmed");

CREATE INDEX "ix_ibt_header_sync_pending" ON "ibt_header" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_ibt_header_sync_status" ON "ibt_header" (sync_status);

CREATE INDEX "idx_ibt_detail_guid_ibt_detail" ON "ibt_detail" ("guid_ibt_detail");

CREATE INDEX "idx_ibt_detail_ibt_header_id_line" ON "ibt_detail" ("ibt_header_id", "line");

CREATE INDEX "idx_ibt_detail_ibt_detail_no" ON "ibt_detail" ("ibt_detail_no");

CREATE INDEX "idx_ibt_detail_ibt_no_branch_id" ON "ibt_detail" ("ibt_no", "branch_id");

CREATE INDEX "idx_ibt_detail_shift_no" ON "ibt_detail" ("shift_no");

CREATE INDEX "ix_ibt_detail_sync_pending" ON "ibt_detail" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_ibt_detail_sync_status" ON "ibt_detail" (sync_status);

CREATE INDEX "idx_rfid_tag_guid_rfidtag" ON "rfid_tag" ("guid_rfidtag");

CREATE INDEX "idx_rfid_tag_tag_id_branch_id" ON "rfid_tag" ("tag_id", "branch_id");

CREATE INDEX "idx_rfid_tag_product_id_branch_id" ON "rfid_tag" ("product_id", "branch_id");

CREATE INDEX "ix_rfid_tag_sync_pending" ON "rfid_tag" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_rfid_tag_sync_status" ON "rfid_tag" (sync_status);

CREATE INDEX "idx_sys_defaults_guid_sys_defaults" ON "sys_defaults" ("guid_sys_defaults");

CREATE INDEX "ix_sys_defaults_sync_pending" ON "sys_defaults" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_sys_defaults_sync_status" ON "sys_defaults" (sync_status);

CREATE INDEX "idx_system_attributes_guid_system_attributes" ON "system_attributes" ("guid_system_attributes");

CREATE INDEX "ix_system_attributes_sync_pending" ON "system_attributes" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_system_attributes_sync_status" ON "system_attributes" (sync_status);

CREATE INDEX "idx_credit_note_guid_credit_note" ON "credit_note" ("guid_credit_note");

CREATE INDEX "idx_credit_note_invoice_no" ON "credit_note" ("invoice_no");

CREATE INDEX "idx_credit_note_cred_note_number_invoice_no" ON "credit_note" ("cred_note_number", "invoice_no");

CREATE INDEX "idx_credit_note_upper_trim_cred_note_number" ON "credit_note" (upper(trim("cred_note_number")));

CREATE INDEX "ix_credit_note_sync_pending" ON "credit_note" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_credit_note_sync_status" ON "credit_note" (sync_status);

CREATE INDEX "idx_creditor_tran_guid_creditor_tran" ON "creditor_tran" ("guid_creditor_tran");

CREATE INDEX "idx_creditor_tran_supplier_id" ON "creditor_tran" ("supplier_id");

CREATE INDEX "ix_creditor_tran_sync_pending" ON "creditor_tran" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_creditor_tran_sync_status" ON "creditor_tran" (sync_status);

CREATE INDEX "idx_debtor_tran_guid_debtor_tran" ON "debtor_tran" ("guid_debtor_tran");

CREATE INDEX "idx_debtor_tran_customer_id" ON "debtor_tran" ("customer_id");

CREATE INDEX "ix_debtor_tran_sync_pending" ON "debtor_tran" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_debtor_tran_sync_status" ON "debtor_tran" (sync_status);

CREATE INDEX "idx_delivery_address_guid_delivery_address" ON "delivery_address" ("guid_delivery_address");

CREATE INDEX "idx_delivery_address_customer_id" ON "delivery_address" ("customer_id");

CREATE INDEX "ix_delivery_address_sync_pending" ON "delivery_address" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_delivery_address_sync_status" ON "delivery_address" (sync_status);

CREATE INDEX "idx_ibt_confirm_guid_ibt_confirm" ON "ibt_confirm" ("guid_ibt_confirm");

CREATE INDEX "idx_ibt_confirm_ibt_no" ON "ibt_confirm" ("ibt_no");

CREATE INDEX "idx_ibt_confirm_ibt_header_id" ON "ibt_confirm" ("ibt_header_id");

CREATE INDEX "ix_ibt_confirm_sync_pending" ON "ibt_confirm" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_ibt_confirm_sync_status" ON "ibt_confirm" (sync_status);

CREATE INDEX "idx_pick_header_guid_pick_header" ON "pick_header" ("guid_pick_header");

CREATE INDEX "idx_pick_header_pick_no" ON "pick_header" ("pick_no");

CREATE INDEX "ix_pick_header_sync_pending" ON "pick_header" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_pick_header_sync_status" ON "pick_header" (sync_status);

CREATE INDEX "idx_pick_detail_guid_pick_detail" ON "pick_detail" ("guid_pick_detail");

CREATE INDEX "idx_pick_detail_pick_header_id" ON "pick_detail" ("pick_header_id");

CREATE INDEX "idx_pick_detail_product_id" ON "pick_detail" ("product_id");

CREATE INDEX "ix_pick_detail_sync_pending" ON "pick_detail" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_pick_detail_sync_status" ON "pick_detail" (sync_status);

CREATE INDEX "idx_stock_guid_stock" ON "stock" ("guid_stock");

CREATE INDEX "idx_stock_product_id_branch_id" ON "stock" ("product_id", "branch_id");

CREATE INDEX "ix_stock_sync_pending" ON "stock" (last_sync_attempt_at, sync_attempts) WHERE sync_status IN ('PENDING', 'FAILED', 'CONFLICT');

CREATE INDEX "ix_stock_sync_status" ON "stock" (sync_status);

CREATE INDEX "idx_sync_queue_status_next_attempt_at_priority_id" ON "sync_queue" ("status", "next_attempt_at", "priority", "id");

CREATE INDEX "idx_sync_queue_table_name_record_id" ON "sync_queue" ("table_name", "record_id");

CREATE INDEX "idx_sync_queue_table_name_record_guid" ON "sync_queue" ("table_name", "record_guid");

CREATE INDEX "idx_sync_queue_device_id_status_last_attempt_at" ON "sync_queue" ("device_id", "status", "last_attempt_at");

CREATE INDEX "idx_sync_queue_device_id_table_name_status" ON "sync_queue" ("device_id", "table_name", "status");

CREATE INDEX "idx_sync_log_sync_run_id" ON "sync_log" ("sync_run_id");

CREATE INDEX "idx_sync_log_table_name_record_id" ON "sync_log" ("table_name", "record_id");

CREATE INDEX "idx_sync_log_table_name_record_guid" ON "sync_log" ("table_name", "record_guid");

CREATE INDEX "idx_sync_log_table_name_direction_status" ON "sync_log" ("table_name", "direction", "status");

CREATE INDEX "idx_sync_checkpoint_device_id" ON "sync_checkpoint" ("device_id");
