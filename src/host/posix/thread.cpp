#include <pthread.h>

#include <cstring>
#include <memory>

#include "host/platform.hpp"

namespace orvel::host {

void name_current_thread(const std::string& name) {
  // Linux keeps at most 15 bytes of a thread name; the longest prefix that
  // fits is the most recognisable part ("generated kivra context creation"
  // shows as "generated kivra").
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

Expected<void> run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> body,
                             ThreadError* error) {
  struct Start {
    std::string name;
    std::function<void()> body;
  };
  auto start = std::make_unique<Start>(Start{name, std::move(body)});

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A reservation: the kernel commits stack pages only when they are touched.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
          std::unique_ptr<Start> s(static_cast<Start*>(arg));
          name_current_thread(s->name);
          s->body();
          return nullptr;
        },
        start.get());
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    if (error) *error = {ThreadError::Kind::Create, std::strerror(rc)};
    return fail(std::strerror(rc));
  }
  start.release();  // the thread owns it now
  rc = pthread_join(thread, nullptr);
  if (rc != 0) {
    if (error) *error = {ThreadError::Kind::Join, std::strerror(rc)};
    return fail(std::strerror(rc));
  }
  return {};
}

}  // namespace orvel::host
