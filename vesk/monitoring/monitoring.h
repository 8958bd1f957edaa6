#pragma once

// The profiler and monitoring component.
//
// Library vesk_monitoring (below threads and sockets):
//   monitoring_singleton    the profiler front end: begin and end sections, thread names, which repository is current
//   profile_scope           times a block as a named section when profiling is on (plain and graphics forms)
//   repository_version      what every profile repository offers the front end
//   profiler_repository_v1  sections by name per thread, for the "Code Profiler" table (the default)
//   code_profiler_table     the rows and cells of the "Code Profiler" table, from version 1's snapshots
//   profiler_repository_v2  sections by path signature per thread, switchable, published and recorded
//   profile_signature       section paths, their 32-bit signatures and the section keys of the views
//   profile_json            the JSON texts: profile messages, requests, recording headers
//   server_message, server_request, profiler_data, profiler_data_header   the records those texts carry
//   profiler_recorder       recordings of received statistics (.pmrd data, .pmr header) and their loading
//   publication_clock_control   how version 2 starts and stops the clock of the publication
//
// Library vesk_monitoring_network (above sockets and threads), in network/:
//   monitoring_settings     ports, multicast group and adapter of the publication; the <monitoring> section
//                           and the settings file "default_project.pm"
//   socket_user             the two UDP sockets of a publication end
//   profiler_server         publishes this process's profiles, answers requests from this machine
//   profiler_client         receives published profiles for the views, sends their requests
//   publication_clock       publishes once a second (then rolls the period over) and the hierarchy every 5 s
//   profile_publication     the server, client and clock of version 2's repository, made together
//
// Library vesk_monitoring_view (above the UI toolkit), in view/:
//   profiler_view           the monitoring view: hierarchy, plots, network and recording options, replay
//   hierarchy_panel         the tree of threads and sections with their statistics, search and filters
//   plot_panel, monitoring_diagram   the statistics plots and the small diagrams (CPU, network activity)
//   code_profiler_window    version 1's "Code Profiler" table

#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/monitoring/profile_scope.h"
