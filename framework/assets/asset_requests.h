// The request objects that asset callers hold.
//
// IAssetFileDownloadRequest is one file download into the assets cache (made by the assets
// service; see asset_file_download_request.h). IAssetRequest is a caller's request to get
// a resource into memory: it may download first (State Downloading, FileDownloadRequest set),
// then loads (Loading), and ends once (IsDone, never reset) with a status code from
// AssetsRequestStatusCode and an error text. ITextureRequest and IBundleRequest add the
// loaded object and the events Finished (once, when the request ends) and ProgressUpdated
// (whenever Progress is set).
//
//   auto request = assets->LoadTexture(resource, [](std::shared_ptr<ITextureRequest> r) {
//     if (r->IsSuccessful()) Show(r->LoadedTexture());
//   });
//
// Requests are shared: the service, a running download and the caller each hold one.
//
// Threads: main thread only. Download progress and completion reach requests on the main
// thread.
#pragma once

// Each interface has its own header; this one gathers them.
#include "framework/assets/i_asset_file_download_request.h"
#include "framework/assets/i_asset_request.h"
#include "framework/assets/i_bundle_request.h"
#include "framework/assets/i_texture_request.h"
